// The telnet codec on its own: escaping, option answers, split commands.
#include <gtest/gtest.h>

#include <string>

#include "platform/comm/telnet.h"

using platform::comm::Telnet;
using namespace std::string_literals;

namespace {
std::string Dec(Telnet& t, const std::string& in) {
  std::string out(in.size(), '\0');
  size_t n = t.Decode(reinterpret_cast<const uint8_t*>(in.data()), in.size(), reinterpret_cast<uint8_t*>(out.data()));
  out.resize(n);
  return out;
}
std::string Enc(const Telnet& t, const std::string& in) {
  std::string out;
  for (unsigned char c : in) {
    uint8_t b[2];
    size_t n = t.Encode(c, b);
    out.append(reinterpret_cast<char*>(b), n);
  }
  return out;
}
}  // namespace

TEST(Telnet, NegotiatesBinaryOnceAndRefusesOtherOptions) {
  Telnet t;
  t.Start();
  EXPECT_EQ(t.Out(), "\xff\xfb\x00\xff\xfd\x00"s);
  t.Out().clear();
  // The peer agrees both ways and asks for ECHO and offers SGA: both refused.
  EXPECT_EQ(Dec(t, "\xff\xfd\x00\xff\xfb\x00\xff\xfd\x01\xff\xfb\x03"s), "");
  EXPECT_TRUE(t.BinaryIn());
  EXPECT_TRUE(t.BinaryOut());
  EXPECT_EQ(t.Out(), "\xff\xfc\x01\xff\xfe\x03"s);
  t.Out().clear();
  // A repeated agreement is not answered again (no negotiation loop).
  Dec(t, "\xff\xfd\x00\xff\xfb\x00"s);
  EXPECT_EQ(t.Out(), "");
  // The peer leaves binary: acknowledged once.
  Dec(t, "\xff\xfc\x00"s);
  EXPECT_FALSE(t.BinaryIn());
  EXPECT_EQ(t.Out(), "\xff\xfe\x00"s);
}

TEST(Telnet, DoublesAndUndoublesIacAcrossReads) {
  Telnet t;
  Dec(t, "\xff\xfd\x00\xff\xfb\x00"s);  // binary both ways
  EXPECT_EQ(Enc(t, "a\xff\x62\r\x00"s), "a\xff\xff\x62\r\x00"s);
  // IAC IAC split over two reads still gives one 0xFF.
  std::string got = Dec(t, "x\xff"s);
  got += Dec(t, "\xffy"s);
  EXPECT_EQ(got, "x\xffy"s);
  // Subnegotiation and NOP carry nothing.
  EXPECT_EQ(Dec(t, "1\xff\xfa\x18\x01\xff\xf0\x32\xff\xf1\x33"s), "123");
}

TEST(Telnet, CrNulOnANonBinaryLine) {
  Telnet t;  // nothing agreed yet
  EXPECT_EQ(Enc(t, "\r"), "\r\x00"s);
  EXPECT_EQ(Dec(t, "a\r\x00\x62\r\n"s), "a\rb\r\n");
}

// A peer that asks for every option over and over and never reads: each request is
// answered once, and what waits unsent stays bounded whatever comes.
TEST(Telnet, RepeatedRequestsAreAnsweredOnceAndAnswersStayBounded) {
  Telnet t;
  std::string flood;
  for (int round = 0; round < 50; ++round)
    for (int opt = 1; opt < 256; ++opt) flood += "\xff\xfb"s + char(opt) + "\xff\xfd"s + char(opt);
  Dec(t, flood);
  EXPECT_EQ(t.Out().size(), 255u * 2 * 3) << "one DONT and one WONT per option";
  EXPECT_EQ(t.Out().substr(0, 6), "\xff\xfe\x01\xff\xfc\x01"s);
  // A request withdrawn and made again is a new request, but the queue is capped.
  std::string churn;
  for (int i = 0; i < 20000; ++i) churn += "\xff\xfc\x05\xff\xfb\x05"s;
  Dec(t, churn);
  EXPECT_LE(t.Out().size(), Telnet::kMaxOut);
  // Once the queue was sent, a new request is answered again.
  t.Out().clear();
  Dec(t, "\xff\xfc\x07\xff\xfb\x07"s);
  EXPECT_EQ(t.Out(), "\xff\xfe\x07"s);
}
