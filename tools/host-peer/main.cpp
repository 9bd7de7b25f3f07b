// host-peer: plays the host program on the host link. Connects, sends NUL-ended messages taken from
// the command line, a script file or standard input, prints every message it receives with the
// time, and can wait for an expected message.

#include "HostPeer.h"
#include "PeerScript.h"

#include <arpa/inet.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>

namespace {
constexpr int kExitOk = 0;
// Exit codes tell a calling script how the run ended. This one comes from RunStep alone, both when
// an expected message times out and when the connection closes before it arrives.
constexpr int kExitExpectFailed = 1;
// Returned for bad arguments and also for a script file that cannot be read, as both are found
// before connecting.
constexpr int kExitUsage = 2;
constexpr int kExitNoConnection = 3;
// How long each turn of the standard input loop spends on the connection before looking for input.
// A larger value delays typed steps, a smaller one makes the loop wake more often.
constexpr int kStdinSliceMs = 20;

const char* const kSynopsis =
    "usage: host-peer [--host ADDRESS] [--port PORT] [--timeout MS] [--linger MS]\n"
    "                 [--script FILE|-] [STEP...]\n";
const char* const kDescription =
    "Plays the host program on the host link: connects, runs the steps in order and prints every\n"
    "message with the time: '<' received, '>' sent, '-' connection news, '!' failures (on stderr).\n"
    "\n"
    "Steps: MESSAGE (sent with its NUL), --send TEXT (TEXT may be empty or start with a dash),\n"
    "--expect TEXT, --expect-prefix TEXT, --sleep MS (printing what arrives), --close (ends the\n"
    "session). A script holds one step a line: MESSAGE, send TEXT, expect TEXT, expect-prefix TEXT,\n"
    "sleep MS, close, # comment. A script file's steps run before those on the command line.\n"
    "Without steps or a script, standard input is read as a script, line by line as it comes,\n"
    "until it ends or the other side closes.\n"
    "\n"
    "Options: --host ADDRESS  IPv4 address to connect to (default 127.0.0.1)\n"
    "         --port PORT     (default 8010)\n"
    "         --timeout MS    bounds connecting and each expect (default 60000)\n"
    "         --linger MS     keeps printing what arrives after the last step (default 200)\n"
    "\n"
    "Exit status: 0 done, 1 an expected message did not come, 2 bad arguments,\n"
    "3 no connection or a send failed.\n"
    "Example: host-peer --expect CONNECTED: SET_SUPPLIER:42 --expect-prefix CONTROL_STATE: \\\n"
    "             LINK_NEXT PRE_COMMIT_LINKS --expect-prefix DUE_DATE: CLOSE_DOWN\n";

struct Options {
    std::string host = "127.0.0.1";
    unsigned port = 8010;
    // Generous: the program it drives may be held back for seconds on a loaded machine.
    int timeoutMs = 60000;
    int lingerMs = 200;
    // Empty means no script was named, and "-" means standard input.
    std::string scriptPath;
    std::vector<PeerStep> steps;
};

// Local wall-clock time with milliseconds, such as 09:05:03.007. Seconds and milliseconds come
// from the same clock reading, so they cannot disagree when a second rolls over between two calls.
std::string Timestamp()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis));
    return text;
}

void Print(char direction, const std::string& text)
{
    // std::endl flushes each line, so a program reading this output through a pipe sees a message
    // as soon as it is printed.
    std::cout << Timestamp() << ' ' << direction << ' ' << text << std::endl;
}

// Accepts a decimal number only if the whole text is used up and it lies within both bounds, which
// are inclusive: "20x" and "" fail. The value is written even on failure, so use it only after a
// true result.
bool ParseNumber(const char* text, long minimum, long maximum, long& value)
{
    char* end = nullptr;
    // strtol reports overflow through errno and never resets it, so an old error would otherwise
    // make a good number fail.
    errno = 0;
    value = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && value >= minimum && value <= maximum;
}

// Run lets main go on. Bad means the problem has already been printed, so main only has to return
// the exit code.
enum class Parsed { Run, Help, Bad };

// Prints the problem and returns Parsed::Bad, so a caller can report and leave in one statement.
Parsed Bad(const std::string& problem)
{
    std::cerr << "host-peer: " << problem << "\n" << kSynopsis << "Try 'host-peer --help' for more.\n";
    return Parsed::Bad;
}

// A number option's value, checked against its range.
bool TakeNumber(const std::string& option, const char* text, long minimum, long maximum, long& value)
{
    if (ParseNumber(text, minimum, maximum, value))
        return true;
    // Called for its message only; the caller turns the false result into Parsed::Bad.
    Bad(option + " needs a whole number from " + std::to_string(minimum) + " to " + std::to_string(maximum)
        + ", not '" + text + "'");
    return false;
}

// Reads the arguments left to right. Steps are added in the order given, while settings may stand
// anywhere between them and the last of a repeated setting wins. Parsing stops at the first help
// request or bad argument.
Parsed ParseOptions(int argc, char** argv, Options& options)
{
    constexpr long kLongestMs = 3600000;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        long number = 0;
        if (arg == "--help" || arg == "-h")
            return Parsed::Help;
        if (arg == "--close") {
            options.steps.push_back({PeerStep::Kind::Close, {}});
            continue;
        }
        // Only a leading "--" marks an option, so "-x" is sent as a message. Text that starts with
        // two dashes has to go through --send.
        if (arg.rfind("--", 0) != 0) {
            options.steps.push_back({PeerStep::Kind::Send, arg});
            continue;
        }
        static const char* const kWithValue[] = {"--host",   "--port",   "--timeout",       "--linger", "--script",
                                                 "--send",   "--expect", "--expect-prefix", "--sleep"};
        // Checked before the value is looked for, so an unknown option at the end is called
        // unknown rather than said to lack a value.
        if (std::find(std::begin(kWithValue), std::end(kWithValue), arg) == std::end(kWithValue))
            return Bad("unknown option " + arg);
        if (i + 1 >= argc)
            return Bad(arg + " needs a value");
        // The next argument is taken whatever it looks like, so "--send --close" sends the text
        // "--close" and does not end the session.
        const char* value = argv[++i];
        if (arg == "--host") {
            // Only tests that the text parses. inet_pton does not look up names, so "localhost" is
            // refused here.
            in_addr probe{};
            if (inet_pton(AF_INET, value, &probe) != 1)
                return Bad(std::string("--host needs an IPv4 address such as 127.0.0.1, not '") + value + "'");
            options.host = value;
        } else if (arg == "--port") {
            if (!TakeNumber(arg, value, 1, 65535, number))
                return Parsed::Bad;
            options.port = static_cast<unsigned>(number);
        } else if (arg == "--timeout" || arg == "--linger") {
            if (!TakeNumber(arg, value, 0, kLongestMs, number))
                return Parsed::Bad;
            (arg == "--timeout" ? options.timeoutMs : options.lingerMs) = static_cast<int>(number);
        } else if (arg == "--sleep") {
            if (!TakeNumber(arg, value, 0, kLongestMs, number))
                return Parsed::Bad;
            // The number was only checked here; the step keeps the text, and RunStep converts it
            // again.
            options.steps.push_back({PeerStep::Kind::Sleep, value});
        } else if (arg == "--script") {
            options.scriptPath = value;
        } else if (arg == "--send") {
            options.steps.push_back({PeerStep::Kind::Send, value});
        } else {
            // Only the two expect options get this far. A new entry in kWithValue needs its own
            // branch above, or it would be taken for --expect.
            const bool prefix = arg == "--expect-prefix";
            options.steps.push_back({prefix ? PeerStep::Kind::ExpectPrefix : PeerStep::Kind::Expect, value});
        }
    }
    return Parsed::Run;
}

// Runs one step; an exit code when the session must end.
std::optional<int> RunStep(HostPeer& peer, const PeerStep& step, int timeoutMs)
{
    switch (step.kind) {
    case PeerStep::Kind::Send:
        if (!peer.Send(step.text)) {
            std::cerr << Timestamp() << " ! send failed: " << step.text << std::endl;
            return kExitNoConnection;
        }
        Print('>', step.text);
        return std::nullopt;
    case PeerStep::Kind::Sleep:
        peer.Drain(std::atoi(step.text.c_str()));
        return std::nullopt;
    case PeerStep::Kind::Close:
        // Returning kExitOk, not nullopt, ends the session: later steps are skipped, and so is the
        // linger in main.
        peer.Close();
        Print('-', "closed");
        return kExitOk;
    case PeerStep::Kind::Expect:
    case PeerStep::Kind::ExpectPrefix:
        break;
    }
    const bool prefix = step.kind == PeerStep::Kind::ExpectPrefix;
    // An exact match needs the whole message; a prefix match looks at position 0 only, so
    // "DUE_DATE:" accepts "DUE_DATE:5" but not "X DUE_DATE:5".
    const auto match = [&](const std::string& m) { return prefix ? m.rfind(step.text, 0) == 0 : m == step.text; };
    if (peer.WaitFor(match, timeoutMs))
        return std::nullopt;
    // WaitFor gives the same false result for both causes, so PeerClosed decides which one is
    // reported.
    std::cerr << Timestamp() << " ! " << (peer.PeerClosed() ? "connection closed" : "timed out")
              << " waiting for " << (prefix ? "a message starting with " : "") << step.text << std::endl;
    return kExitExpectFailed;
}

std::optional<int> RunSteps(HostPeer& peer, const std::vector<PeerStep>& steps, int timeoutMs)
{
    // Stops at the first step that yields an exit code, including the 0 from a close step.
    for (const PeerStep& step : steps)
        if (std::optional<int> code = RunStep(peer, step, timeoutMs))
            return code;
    return std::nullopt;
}

// Standard input as it comes: received messages keep being printed while a line is awaited, and
// the session ends when the other side closes.
std::optional<int> RunStandardInput(HostPeer& peer, int timeoutMs)
{
    std::string pending;
    char chunk[4096];
    for (;;) {
        // Also paces the loop, since the poll below does not wait.
        peer.Drain(kStdinSliceMs);
        if (peer.PeerClosed())
            return std::nullopt;
        pollfd input{STDIN_FILENO, POLLIN, 0};
        // End of input also makes poll report the descriptor, so the read below gets to see it.
        if (poll(&input, 1, 0) <= 0)
            continue;
        const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
        // Input is over, so a last line without a newline is still run before the session ends.
        if (n <= 0)
            return RunSteps(peer, ParseScript(pending), timeoutMs);
        pending.append(chunk, static_cast<size_t>(n));
        // A read can stop in the middle of a line. With "sleep 5\nsen" pending, "sleep 5\n" is run
        // and "sen" stays until the rest arrives.
        const size_t lastNewline = pending.rfind('\n');
        if (lastNewline == std::string::npos)
            continue;
        const std::string complete = pending.substr(0, lastNewline + 1);
        pending.erase(0, lastNewline + 1);
        if (std::optional<int> code = RunSteps(peer, ParseScript(complete), timeoutMs))
            return code;
    }
}

// Reads the whole file into text; an empty file counts as success. If the file cannot be opened,
// text is left as it was.
bool ReadScriptFile(const std::string& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}
}

int main(int argc, char** argv)
{
    Options options;
    switch (ParseOptions(argc, argv, options)) {
    case Parsed::Help:
        std::cout << kSynopsis << kDescription;
        return kExitOk;
    case Parsed::Bad:
        return kExitUsage;
    case Parsed::Run:
        break;
    }
    std::string script;
    // Standard input is also the source when neither a script nor a step was given, so "host-peer
    // --port 9000" alone reads steps from it.
    const bool fromStdin = options.scriptPath == "-" || (options.scriptPath.empty() && options.steps.empty());
    // The script is read before connecting, so a wrong path fails without opening a session on the
    // other side.
    if (!fromStdin && !options.scriptPath.empty() && !ReadScriptFile(options.scriptPath, script)) {
        std::cerr << "host-peer: cannot read " << options.scriptPath << "\n";
        return kExitUsage;
    }

    HostPeer peer;
    // Set before Connect, so the observer is in place by the time a first message can arrive.
    peer.SetObserver([](const std::string& message) { Print('<', message); });
    if (!peer.Connect(options.host, options.port, options.timeoutMs)) {
        std::cerr << Timestamp() << " ! cannot connect to " << options.host << ':' << options.port << std::endl;
        return kExitNoConnection;
    }
    Print('-', "connected to " + options.host + ":" + std::to_string(options.port));

    std::optional<int> code;
    if (fromStdin)
        code = RunStandardInput(peer, options.timeoutMs);
    else {
        std::vector<PeerStep> steps = ParseScript(script);
        steps.insert(steps.end(), options.steps.begin(), options.steps.end());
        code = RunSteps(peer, steps, options.timeoutMs);
    }
    // Tests whether a code is present, not whether it is nonzero: a close step's 0 returns here
    // too. An empty value means the steps ran out or the other side closed during standard input.
    if (code)
        return *code;
    peer.Drain(options.lingerMs);
    if (peer.PeerClosed())
        Print('-', "closed by the other side");
    return kExitOk;
}
