// Whether the calculator's window can be opened, found out before the program commits to it.
#include "window_probe.h"

#if !defined(_WIN32) && !defined(__APPLE__)
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QtGlobal>
#include <cerrno>
#endif

namespace calculator {

#if defined(_WIN32) || defined(__APPLE__)

// No trial is made on these platforms: the answer is none at once, and the arguments go unread.
std::optional<std::string> windowUnavailableReason(int, char**) {
    return std::nullopt;
}

#else

namespace {

// In the child: where the reason goes, and the first message the toolkit gave.
int reportDescriptor = -1;
std::string firstMessage;

// A pipe may take only part of the text at a time, so the loop goes on from the count already
// written; any failure but an interrupted call drops the rest.
void writeAll(int descriptor, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(descriptor, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        written += static_cast<std::size_t>(n);
    }
}

std::string firstLine(const QString& message) {
    const std::string text = message.toStdString();
    // Without a line break find gives npos, and substr then takes the whole text.
    return text.substr(0, text.find('\n'));
}

// The fatal message ends the child here, before the toolkit aborts it and leaves a core dump.
void reportAndLeave(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // Debug and information messages never become the reason; while the kept text is empty, the
    // next warning or worse may still fill it.
    if (firstMessage.empty() && type != QtDebugMsg && type != QtInfoMsg)
        firstMessage = firstLine(message);
    // A lesser message is only remembered, so a platform that warns and then starts sends nothing.
    if (type != QtFatalMsg) return;
    writeAll(reportDescriptor, firstMessage);
    ::_exit(1);
}

// The descriptor and the handler are set before the application object, whose constructor may
// already report. Leaving by _exit runs no exit handlers and flushes none of the buffers copied
// from the parent.
[[noreturn]] void tryPlatform(int descriptor, int argc, char** argv) {
    reportDescriptor = descriptor;
    qInstallMessageHandler(reportAndLeave);
    QGuiApplication application(argc, argv);
    ::_exit(0);
}

// The end of the text comes only when every copy of the pipe's writing end is closed, so the
// parent must close its own before calling this.
std::string readAll(int descriptor) {
    std::string text;
    char block[512];
    while (true) {
        const ssize_t n = ::read(descriptor, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return text;
        text.append(block, static_cast<std::size_t>(n));
    }
}

int waitFor(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

}  // namespace

std::optional<std::string> windowUnavailableReason(int argc, char** argv) {
    int channel[2];
    // Without a pipe, or below without a child, nothing has been learnt, so no reason is given.
    if (::pipe(channel) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        tryPlatform(channel[1], argc, argv);
    }
    ::close(channel[1]);
    if (child < 0) {
        ::close(channel[0]);
        return std::nullopt;
    }
    // Reading comes before waiting: a child blocked on a full pipe would never exit.
    std::string reason = readAll(channel[0]);
    ::close(channel[0]);
    const int status = waitFor(child);
    // A child ended by a signal did not exit with 0 either, so it counts as a window that cannot
    // open, with or without a text.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
    if (reason.empty()) reason = "the window system did not start";
    return reason;
}

#endif

}  // namespace calculator
