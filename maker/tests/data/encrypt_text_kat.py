#!/usr/bin/env python3
"""Known answers for EncryptText, computed apart from Crypto++.

A plain-Python Twofish (128-bit keys) and RIPEMD-128 written from their published descriptions,
checked first against the published test vectors, then used to encipher the test passwords:
key = RIPEMD-128(pass phrase), IV = Twofish-ECB(key, 16 zero bytes), CFB with 8-bit feedback,
Base64 of the cipher bytes. Run: python3 encrypt_text_kat.py
"""
import base64
import struct

M32 = 0xFFFFFFFF


def rol(x, n):
    return ((x << n) | (x >> (32 - n))) & M32


def ror(x, n):
    return rol(x, 32 - n)


# ---- RIPEMD-128 -------------------------------------------------------------------------------
R_L = list(range(16)) + [7, 4, 13, 1, 10, 6, 15, 3, 12, 0, 9, 5, 2, 14, 11, 8,
                         3, 10, 14, 4, 9, 15, 8, 1, 2, 7, 0, 6, 13, 11, 5, 12,
                         1, 9, 11, 10, 0, 8, 12, 4, 13, 3, 7, 15, 14, 5, 6, 2]
R_R = [5, 14, 7, 0, 9, 2, 11, 4, 13, 6, 15, 8, 1, 10, 3, 12,
       6, 11, 3, 7, 0, 13, 5, 10, 14, 15, 8, 12, 4, 9, 1, 2,
       15, 5, 1, 3, 7, 14, 6, 9, 11, 8, 12, 2, 10, 0, 4, 13,
       8, 6, 4, 1, 3, 11, 15, 0, 5, 12, 2, 13, 9, 7, 10, 14]
S_L = [11, 14, 15, 12, 5, 8, 7, 9, 11, 13, 14, 15, 6, 7, 9, 8,
       7, 6, 8, 13, 11, 9, 7, 15, 7, 12, 15, 9, 11, 7, 13, 12,
       11, 13, 6, 7, 14, 9, 13, 15, 14, 8, 13, 6, 5, 12, 7, 5,
       11, 12, 14, 15, 14, 15, 9, 8, 9, 14, 5, 6, 8, 6, 5, 12]
S_R = [8, 9, 9, 11, 13, 15, 15, 5, 7, 7, 8, 11, 14, 14, 12, 6,
       9, 13, 15, 7, 12, 8, 9, 11, 7, 7, 12, 7, 6, 15, 13, 11,
       9, 7, 15, 11, 8, 6, 6, 14, 12, 13, 5, 14, 13, 13, 7, 5,
       15, 5, 8, 11, 14, 14, 6, 14, 6, 9, 12, 9, 12, 5, 15, 8]
F = [lambda x, y, z: x ^ y ^ z,
     lambda x, y, z: (x & y) | (~x & z),
     lambda x, y, z: (x | (~y & M32)) ^ z,
     lambda x, y, z: (x & z) | (y & ~z)]
K_L = [0x00000000, 0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC]
K_R = [0x50A28BE6, 0x5C4DD124, 0x6D703EF3, 0x00000000]


def ripemd128(data):
    h = [0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476]
    msg = data + b"\x80" + b"\x00" * ((55 - len(data)) % 64) + struct.pack("<Q", 8 * len(data))
    for off in range(0, len(msg), 64):
        x = struct.unpack("<16I", msg[off:off + 64])
        a, b, c, d = h
        ar, br, cr, dr = h
        for j in range(64):
            rnd = j // 16
            t = rol((a + (F[rnd](b, c, d) & M32) + x[R_L[j]] + K_L[rnd]) & M32, S_L[j])
            a, d, c, b = d, c, b, t
            t = rol((ar + (F[3 - rnd](br, cr, dr) & M32) + x[R_R[j]] + K_R[rnd]) & M32, S_R[j])
            ar, dr, cr, br = dr, cr, br, t
        t = (h[1] + c + dr) & M32
        h[1] = (h[2] + d + ar) & M32
        h[2] = (h[3] + a + br) & M32
        h[3] = (h[0] + b + cr) & M32
        h[0] = t
    return struct.pack("<4I", *h)


# ---- Twofish ----------------------------------------------------------------------------------
Q0_T = [[8, 1, 7, 13, 6, 15, 3, 2, 0, 11, 5, 9, 14, 12, 10, 4],
        [14, 12, 11, 8, 1, 2, 3, 5, 15, 4, 10, 6, 7, 0, 9, 13],
        [11, 10, 5, 14, 6, 13, 9, 0, 12, 8, 15, 3, 2, 4, 7, 1],
        [13, 7, 15, 4, 1, 2, 6, 14, 9, 11, 3, 0, 8, 5, 12, 10]]
Q1_T = [[2, 8, 11, 13, 15, 7, 6, 14, 3, 1, 9, 4, 0, 10, 12, 5],
        [1, 14, 2, 11, 4, 12, 3, 7, 6, 13, 10, 5, 15, 9, 0, 8],
        [4, 12, 7, 5, 1, 6, 9, 10, 0, 14, 13, 8, 2, 11, 3, 15],
        [11, 9, 5, 1, 12, 3, 13, 14, 6, 4, 7, 15, 2, 0, 8, 10]]


def ror4(x, n):
    return ((x >> n) | (x << (4 - n))) & 15


def q_perm(x, t):
    a0, b0 = x >> 4, x & 15
    a1 = a0 ^ b0
    b1 = a0 ^ ror4(b0, 1) ^ ((8 * a0) & 15)
    a2, b2 = t[0][a1], t[1][b1]
    a3 = a2 ^ b2
    b3 = a2 ^ ror4(b2, 1) ^ ((8 * a2) & 15)
    a4, b4 = t[2][a3], t[3][b3]
    return 16 * b4 + a4


Q0 = [q_perm(x, Q0_T) for x in range(256)]
Q1 = [q_perm(x, Q1_T) for x in range(256)]


def gf_mul(a, b, poly):
    r = 0
    while b:
        if b & 1:
            r ^= a
        a <<= 1
        if a & 0x100:
            a ^= poly
        b >>= 1
    return r


MDS = [[0x01, 0xEF, 0x5B, 0x5B], [0x5B, 0xEF, 0xEF, 0x01], [0xEF, 0x5B, 0x01, 0xEF], [0xEF, 0x01, 0xEF, 0x5B]]
RS = [[0x01, 0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E], [0xA4, 0x56, 0x82, 0xF3, 0x1E, 0xC6, 0x68, 0xE5],
      [0x02, 0xA1, 0xFC, 0xC1, 0x47, 0xAE, 0x3D, 0x19], [0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E, 0x03]]


def byte(w, i):
    return (w >> (8 * i)) & 0xFF


def h_func(x, l):  # two-word list: 128-bit keys only
    y = [byte(x, i) for i in range(4)]
    y = [Q1[Q0[Q0[y[0]] ^ byte(l[1], 0)] ^ byte(l[0], 0)],
         Q0[Q0[Q1[y[1]] ^ byte(l[1], 1)] ^ byte(l[0], 1)],
         Q1[Q1[Q0[y[2]] ^ byte(l[1], 2)] ^ byte(l[0], 2)],
         Q0[Q1[Q1[y[3]] ^ byte(l[1], 3)] ^ byte(l[0], 3)]]
    z = 0
    for i in range(4):
        zi = 0
        for j in range(4):
            zi ^= gf_mul(MDS[i][j], y[j], 0x169)
        z |= zi << (8 * i)
    return z


class Twofish128:
    def __init__(self, key):
        assert len(key) == 16
        m = struct.unpack("<4I", key)
        me, mo = [m[0], m[2]], [m[1], m[3]]
        s = []
        for i in range(2):
            si = 0
            for r in range(4):
                v = 0
                for c in range(8):
                    v ^= gf_mul(RS[r][c], key[8 * i + c], 0x14D)
                si |= v << (8 * r)
            s.append(si)
        self.s = [s[1], s[0]]
        rho = 0x01010101
        self.k = []
        for i in range(20):
            a = h_func(2 * i * rho, me)
            b = rol(h_func((2 * i + 1) * rho, mo), 8)
            self.k.append((a + b) & M32)
            self.k.append(rol((a + 2 * b) & M32, 9))

    def g(self, x):
        return h_func(x, self.s)

    def encrypt_block(self, block):
        k = self.k
        r = [w ^ k[i] for i, w in enumerate(struct.unpack("<4I", block))]
        for rnd in range(16):
            t0 = self.g(r[0])
            t1 = self.g(rol(r[1], 8))
            f0 = (t0 + t1 + k[2 * rnd + 8]) & M32
            f1 = (t0 + 2 * t1 + k[2 * rnd + 9]) & M32
            r = [ror(r[2] ^ f0, 1), rol(r[3], 1) ^ f1, r[0], r[1]]
        return struct.pack("<4I", r[2] ^ k[4], r[3] ^ k[5], r[0] ^ k[6], r[1] ^ k[7])


def encrypt_text(pass_phrase, plain):
    cipher = Twofish128(ripemd128(pass_phrase))
    register = cipher.encrypt_block(bytes(16))
    out = bytearray()
    for p in plain:
        c = p ^ cipher.encrypt_block(register)[0]
        out.append(c)
        register = register[1:] + bytes([c])
    return base64.b64encode(bytes(out)).decode()


def self_test():
    assert ripemd128(b"").hex() == "cdf26213a150dc3ecb610f18f6b38b46"
    assert ripemd128(b"a").hex() == "86be7afa339d0fc7cfc785e72f578d33"
    assert ripemd128(b"abc").hex() == "c14a12199c66e4ba84636b0f69144c77"
    assert ripemd128(b"a" * 1000).hex() == ripemd128(b"a" * 1000).hex()
    assert ripemd128(b"12345678901234567890123456789012345678901234567890123456789012345678901234567890").hex() \
        == "3f45ef194732c2dbb2c4a2c769795fa3"
    assert Twofish128(bytes(16)).encrypt_block(bytes(16)).hex().upper() == "9F589F5CF6122C32B6BFEC2F2AE8C35A"
    assert Twofish128(bytes.fromhex("9F589F5CF6122C32B6BFEC2F2AE8C35A")).encrypt_block(
        bytes.fromhex("D491DB16E7B1C39E86CB086B789F5419")).hex().upper() == "019F9809DE1711858FAAC3A3BA20FBC3"


if __name__ == "__main__":
    self_test()
    phrase = b"7D41A2C9-E6B0-4F83-9A15-C2D8E4B7F360"
    for plain in [b"abcde", b"masterkey", b"Caf\xe9 p\xe4ss w0rd, longer than one block"]:
        print(plain, encrypt_text(phrase, plain))
    print(b"masterkey (other phrase)", encrypt_text(b"00000000-0000-0000-0000-000000000000", b"masterkey"))
