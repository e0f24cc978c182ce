// The peers' own rate: sz -> rz through one socat pty pair, the baseline both
// transfer benchmarks compare with.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "session_zmodem/harness.h"

namespace lrzszpair {

// Seconds for sz in src to send name to rz in dest, or -1 when what arrived differs
// from data.
inline double LrzszSeconds(const std::string& src, const std::string& dest, const std::string& name,
                           const zmtest::Bytes& data)
{
    using namespace zmtest;
    using Clock = std::chrono::steady_clock;
    Peer socat;
    int err = -1;
    socat = Peer("exec socat -d -d pty,raw,echo=0 pty,raw,echo=0", "", &err);
    std::string text;
    std::vector<std::string> names;
    char buf[512];
    while (names.size() < 2) {
        struct pollfd pf = {err, POLLIN, 0};
        if (poll(&pf, 1, 5000) <= 0) break;
        ssize_t n = read(err, buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, size_t(n));
        names.clear();
        for (size_t at = 0; (at = text.find("PTY is ", at)) != std::string::npos;) {
            at += 7;
            size_t end = text.find('\n', at);
            if (end == std::string::npos) break;
            names.push_back(text.substr(at, end - at));
        }
    }
    close(err);
    if (names.size() < 2) return -1;
    std::system(("rm -f '" + dest + "/" + name + "'").c_str());
    auto t0 = Clock::now();
    Peer rz("exec rz -q -y <" + names[0] + " >" + names[0] + " 2>/dev/null", dest);
    Peer sz("exec sz -q " + name + " <" + names[1] + " >" + names[1] + " 2>/dev/null", src);
    // The transfer is over when sz has its closing "OO" out: rz closed the file
    // before it answered the end of file. rz itself may then wait a long time in
    // its exit for output that the gone sender no longer takes; that is no part
    // of the transfer, so it is not waited for.
    sz.Wait(60000);
    double t = std::chrono::duration<double>(Clock::now() - t0).count();
    rz.Kill(SIGTERM);
    rz.Wait(5000);
    return ReadFile(dest + "/" + name) == data ? t : -1;
}

} // namespace lrzszpair
