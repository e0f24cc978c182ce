// The telnet protocol as far as an 8-bit clean line needs it: IAC doubling both
// ways, the binary option in both directions, every other option refused.
#pragma once

#include <cstddef>
#include <bitset>
#include <cstdint>
#include <string>

namespace platform::comm {

class Telnet {
 public:
  static constexpr uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
  static constexpr uint8_t OPT_BINARY = 0;
  // The most answers that wait unsent: a peer that floods requests and never reads
  // gets no more than this held for it.
  static constexpr size_t kMaxOut = 4096;

  // Offers binary mode both ways (the first bytes on the line).
  void Start();
  // Decodes n received bytes into out (room for n bytes); answers go to Out().
  size_t Decode(const uint8_t* in, size_t n, uint8_t* out);
  // Encodes one byte to send into out (room for 2); returns its length.
  size_t Encode(uint8_t b, uint8_t* out) const;
  // Forgets a half-received command (after the receive queue was discarded).
  void ResetInput() { state_ = kData; }

  // Answers and offers waiting to be sent ahead of data.
  std::string& Out() { return out_; }
  bool BinaryIn() const { return bin_in_; }
  bool BinaryOut() const { return bin_out_; }

 private:
  enum State { kData, kIac, kOpt, kSb, kSbIac, kCr };
  void Answer(uint8_t verb, uint8_t opt);
  void Send(uint8_t verb, uint8_t opt);

  State state_ = kData;
  uint8_t verb_ = 0;
  bool bin_in_ = false, bin_out_ = false;       // agreed
  bool asked_do_ = false, asked_will_ = false;  // our offers awaiting an answer
  std::string out_;
  // Options refused and not withdrawn since: a repeated request gets no second answer.
  std::bitset<256> refused_will_, refused_do_;
};

}  // namespace platform::comm
