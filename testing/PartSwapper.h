#pragma once
// Another program of another local user's, in a folder both may write: it puts a link to the victim's
// file under the name of every file being written there ("*.part", hidden ones too) as soon as it sees
// one, until the object ends. It runs as a child process.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

class PartSwapper {
public:
    PartSwapper(const QString& folder, const QString& victim)
    {
        const QByteArray dir = QFile::encodeName(folder), target = QFile::encodeName(victim);
        m_pid = ::fork();
        if (m_pid != 0)
            return;
        for (unsigned n = 0;; ++n) { // only system calls from here on: the child of a threaded program
            DIR* d = ::opendir(dir.constData());
            if (!d)
                ::_exit(1);
            while (dirent* e = ::readdir(d)) {
                const size_t length = std::strlen(e->d_name);
                if (length < 5 || std::strcmp(e->d_name + length - 5, ".part") != 0)
                    continue;
                char link[4096], name[4096];
                std::snprintf(link, sizeof link, "%s/.swap%u", dir.constData(), n);
                std::snprintf(name, sizeof name, "%s/%s", dir.constData(), e->d_name);
                if (::symlink(target.constData(), link) == 0 && ::rename(link, name) != 0)
                    ::unlink(link);
            }
            ::closedir(d);
        }
    }
    ~PartSwapper()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    PartSwapper(const PartSwapper&) = delete;
    PartSwapper& operator=(const PartSwapper&) = delete;
    bool started() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
};

} // namespace testing_support
