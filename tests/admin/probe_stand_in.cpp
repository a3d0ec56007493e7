// A probe helper that answers as `songadmin --probe-files` does, except on two kinds of file
// the real decoders cannot be made to fail on at will: it stops answering on a file whose
// name holds "hang" and crashes on one whose name holds "crash".
#include "playback/file_check.h"

#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

// In a sanitizer build the crash below must stay a crash (death by SIGSEGV), as a real
// decoder's is, rather than AddressSanitizer's report and exit code 1. A build without the
// sanitizer never calls this.
extern "C" const char *__asan_default_options() { return "handle_segv=0"; }

int main() {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore); // the crash below is expected: no core file
    QFile in;
    QFile out;
    if (!in.open(stdin, QIODevice::ReadOnly | QIODevice::Unbuffered)
        || !out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered))
        return 1;
    out.write(playback::probe_ready_line());
    out.flush();
    while (true) {
        const QByteArray line = in.readLine();
        if (line.isEmpty())
            return 0;
        const auto path = playback::path_of_probe_request(line);
        if (!path)
            continue;
        const QString name = QFileInfo(*path).fileName();
        if (name.contains(QLatin1String("hang")))
            while (true)
                pause();
        if (name.contains(QLatin1String("crash")))
            std::raise(SIGSEGV);
        out.write(playback::facts_line(*path, playback::probe_file(*path)));
        out.flush();
    }
}
