#pragma once
// The Firebird OO API as the data layer uses it: the master interface, its utilities and a status
// wrapper that turns every failed call into an FbError. Internal to platform/firebird.
#include <firebird/Interface.h>

#include "platform/firebird/FbError.h"

namespace platform::firebird {

Firebird::IMaster* master();
// Whether this process has started the client (called master()).
bool ClientStarted();
Firebird::IUtil* util();
Firebird::IProvider* provider();

// A status that raises FbError, with the server's message, from every failed call.
class Status {
public:
    Status();
    ~Status();
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    Firebird::ThrowStatusWrapper* operator&() { return &m_wrapper; }

private:
    Firebird::IStatus* m_status;
    Firebird::ThrowStatusWrapper m_wrapper;
};

// Runs a call through a throwing status and turns Firebird's exception into FbError.
template <typename Call>
auto fbCall(Call&& call)
{
    Status status;
    try {
        return call(&status);
    } catch (const Firebird::FbException& e) {
        throw FbError::fromStatus(e.getStatus());
    }
}

// Releases a reference-counted interface when it goes out of scope.
template <typename T>
class FbRef {
public:
    FbRef() = default;
    explicit FbRef(T* p) : m_p(p) {}
    ~FbRef() { reset(); }
    FbRef(const FbRef&) = delete;
    FbRef& operator=(const FbRef&) = delete;
    FbRef(FbRef&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    FbRef& operator=(FbRef&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_p = other.m_p;
            other.m_p = nullptr;
        }
        return *this;
    }
    void reset(T* p = nullptr)
    {
        if (m_p)
            m_p->release();
        m_p = p;
    }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    T* detach()
    {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }

private:
    T* m_p = nullptr;
};

} // namespace platform::firebird
