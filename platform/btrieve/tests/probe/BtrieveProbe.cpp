// A second Btrieve client in a process of its own. Reads one call a line from stdin:
//   <operation> <position block 0-7> <key number> <key hex|-> <data hex|-> <data length>
// and answers "<status> <data hex|-> <key hex>" on stdout; "lockwait <ms>" sets the lock wait.
#include "platform/btrieve/BtrCall.h"

#include <QByteArray>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

int main()
{
    std::vector<std::vector<char>> blocks(8, std::vector<char>(128, 0));
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string first;
        in >> first;
        if (first == "lockwait") {
            int ms = 0;
            in >> ms;
            platform::btrieve::SetLockWaitTimeout(ms);
            std::cout << "0 - -" << std::endl;
            continue;
        }
        int block = 0, keyNumber = 0;
        unsigned length = 0;
        std::string keyHex, dataHex;
        in >> block >> keyNumber >> keyHex >> dataHex >> length;
        QByteArray key = keyHex == "-" ? QByteArray() : QByteArray::fromHex(keyHex.c_str());
        QByteArray data = dataHex == "-" ? QByteArray() : QByteArray::fromHex(dataHex.c_str());
        key.resize(255, '\0');
        data.resize(std::max<qsizetype>(data.size(), length), '\0');
        uint32_t dataLength = length;
        const int16_t status = ZynBtrCall(uint16_t(std::stoi(first)), blocks[block & 7].data(), data.data(),
                                          &dataLength, key.data(), 255, int8_t(keyNumber));
        const QByteArray out = data.left(dataLength).toHex();
        std::cout << status << ' ' << (out.isEmpty() ? "-" : out.constData()) << ' '
                  << key.toHex().constData() << std::endl;
    }
    return 0;
}
