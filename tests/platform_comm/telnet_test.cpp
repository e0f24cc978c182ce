// The telnet codec on its own: escaping, option answers, split commands.
#include <gtest/gtest.h>

#include <string>

#include "platform/comm/telnet.h"

using platform::comm::Telnet;
using namespace std::string_literals;

namespace {
std::string Dec(Telnet& t, const std::string& in) {
  std::string out(in.size(), '\0');
  size_t n = t.Decode(reinterpret_cast<const uint8_t*>(in.data()), in.size(),
                      reinterpret_cast<uint8_t*>(out.data()));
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
