// Pins whole pictures by their SHA-256 fingerprints, computed once on x86-64 with the x87 unit.
// Every processor must draw the same pixels: where long double is not the x87 format (64-bit
// ARM, IBM Z) the core computes with the software double-extended type, and these tests prove it
// there, under the foreign presets of CMakePresets.json.
//
// A picture is hashed as RenderPicture returns it, column-major, each colour value as four bytes
// least significant first, so the fingerprint does not depend on the processor's byte order.
//
// To remake the expected values (only when the pictures are meant to change), run on x86-64:
//   tools/make-fingerprints
// which builds this test with the x87, runs it and writes the fingerprints it records below.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/escape.h"
#include "core/float_env.h"
#include "core/region.h"
#include "core/render_engine.h"
#include "tests/support/test_names.h"

// Outside the unnamed namespace, so that the shared PrintTo names a case in failure messages.
struct TDigestCase {
  const char* Name;
  std::string_view Text;
  int Repeat;         // the message is Text this many times over
  std::size_t Piece;  // bytes handed to each Update; 0 hands the whole message at once
  const char* Sha256;
};

struct TFingerprint {
  const char* Name;
  TRegion Region;
  std::int32_t IterLimit;
  const char* Sha256;
};

namespace {

// SHA-256 (FIPS 180-4) over bytes, written out here so that the test needs no library. Words are
// assembled from bytes explicitly, most significant first, as the standard defines them.
class TSha256 {
 public:
  void Update(const std::uint8_t* Data, std::size_t Size) {
    Length_ += Size;
    for (std::size_t i = 0; i < Size; ++i) {
      Block_[Used_++] = Data[i];
      if (Used_ == Block_.size()) {
        Compress();
        Used_ = 0;
      }
    }
  }

  // The digest as 64 lowercase hex digits; the object is spent afterwards.
  std::string Finish() {
    const std::uint64_t bits = Length_ * 8;
    const std::uint8_t one = 0x80;
    const std::uint8_t zero = 0;
    Update(&one, 1);
    while (Used_ != 56) Update(&zero, 1);
    for (int shift = 56; shift >= 0; shift -= 8) {
      const std::uint8_t byte = static_cast<std::uint8_t>(bits >> shift);
      Update(&byte, 1);
    }
    static constexpr char Hex[] = "0123456789abcdef";
    std::string digest;
    for (const std::uint32_t word : State_) {
      for (int shift = 28; shift >= 0; shift -= 4) digest += Hex[(word >> shift) & 0xF];
    }
    return digest;
  }

 private:
  static std::uint32_t Rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

  void Compress() {
    static constexpr std::uint32_t K[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
        0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
        0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
        0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
        0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
        0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
        0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
        0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
        0xc67178f2};
    std::uint32_t w[64];
    for (int t = 0; t < 16; ++t) {
      w[t] = std::uint32_t{Block_[4 * t]} << 24 | std::uint32_t{Block_[4 * t + 1]} << 16 |
             std::uint32_t{Block_[4 * t + 2]} << 8 | std::uint32_t{Block_[4 * t + 3]};
    }
    for (int t = 16; t < 64; ++t) {
      const std::uint32_t s0 = Rotr(w[t - 15], 7) ^ Rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
      const std::uint32_t s1 = Rotr(w[t - 2], 17) ^ Rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
      w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    std::uint32_t a = State_[0], b = State_[1], c = State_[2], d = State_[3];
    std::uint32_t e = State_[4], f = State_[5], g = State_[6], h = State_[7];
    for (int t = 0; t < 64; ++t) {
      const std::uint32_t t1 =
          h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[t] + w[t];
      const std::uint32_t t2 =
          (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    State_[0] += a;
    State_[1] += b;
    State_[2] += c;
    State_[3] += d;
    State_[4] += e;
    State_[5] += f;
    State_[6] += g;
    State_[7] += h;
  }

  std::array<std::uint32_t, 8> State_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::array<std::uint8_t, 64> Block_{};
  std::size_t Used_ = 0;
  std::uint64_t Length_ = 0;
};

// The fingerprint of a picture: its colour values in the order given, each as four bytes, least
// significant first.
std::string PictureFingerprint(const std::vector<TColourValue>& Picture) {
  TSha256 sha;
  for (const TColourValue colour : Picture) {
    const std::uint8_t bytes[4] = {
        static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
        static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 24)};
    sha.Update(bytes, sizeof bytes);
  }
  return sha.Finish();
}

// The standard's examples and the lengths around the padding's edge (55 bytes fit one block with
// their padding, 56 need a second), whole and in uneven pieces; the digests are the published
// ones, and the others were checked with sha256sum.
const TDigestCase DigestCases[] = {
    {"empty", "", 1, 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "abc", 1, 0, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abc_byte_by_byte", "abc", 1, 1,
     "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"fifty_five_bytes", "a", 55, 0,
     "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
    {"fifty_six_bytes", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1, 0,
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"one_full_block", "a", 64, 0,
     "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    {"two_full_blocks_in_pieces_of_5",
     "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnop"
     "qr"
     "smnopqrstnopqrstu",
     1, 5, "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    {"million_a_in_pieces_of_7", "a", 1000000, 7,
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

class Sha256 : public testing::TestWithParam<TDigestCase> {};

TEST_P(Sha256, DigestsAsPublished) {
  const TDigestCase& test = GetParam();
  std::string message;
  for (int i = 0; i < test.Repeat; ++i) message += test.Text;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(message.data());
  TSha256 sha;
  if (test.Piece == 0) {
    sha.Update(bytes, message.size());
  } else {
    for (std::size_t at = 0; at < message.size(); at += test.Piece)
      sha.Update(bytes + at, std::min(test.Piece, message.size() - at));
  }
  EXPECT_EQ(sha.Finish(), test.Sha256);
}

INSTANTIATE_TEST_SUITE_P(Messages, Sha256, testing::ValuesIn(DigestCases), CaseName());

// The bytes hashed for two colours are 03 02 01 00 and 98 CC CE 00 on every processor; hashing
// the values' memory instead would give other digests on a big-endian one (checked with
// sha256sum).
TEST(PictureFingerprint, HashesEachColourLeastSignificantByteFirst) {
  EXPECT_EQ(PictureFingerprint({0x00010203}),
            "0714146c8fe6ae04f23d44476c0658ed157c4f65d8920a8c11a009b4daace2c6");
  EXPECT_EQ(PictureFingerprint({0x00010203, 0x00CECC98}),
            "d48c1ba83601a4418ce9b6cb23a2307adfbdf296eefb6519eca81408f87363c7");
}

// The start-up picture; three deep zooms, where orbits are long and the last bit of the
// arithmetic decides many counts: a spiral in the seahorse valley, the elephant valley, and a
// dendrite on the real axis, whose middle rows have imaginary parts near zero; a view of side
// 1e-13, near where neighbouring pixels can no longer be told apart; and the period-2 bulb and the
// cardioid with the smaller bulbs between them at a limit of 200,000, where two thirds of the
// pixels are black and the interior trap and the cycle detection decide them (iterating them to
// the limit would take some twenty billion passes).
const TFingerprint Fingerprints[] = {
    {.Name = "default",
     .Region = DefaultRegion,
     .IterLimit = 1000,
     .Sha256 = "cdd8826441f690ef47c65175a6a51c13b3b908b348fa2e6c053571b2b5a141ce"},
    {.Name = "seahorse_spiral",
     .Region = {-0.7746806106269, -0.1374168856037, 1e-11},
     .IterLimit = 3000,
     .Sha256 = "c07834ad796b373c8a6b511aab390c4c2bf8360717a5b2520bc9144748538f1f"},
    {.Name = "elephant_valley",
     .Region = {0.286925, 0.014285, 1e-8},
     .IterLimit = 3000,
     .Sha256 = "18cf45eb384ad65ea8c449ae1a0b0eb073b11f7a621f4690c4331f80bca73e91"},
    {.Name = "real_axis_dendrite",
     .Region = {-1.5436890127, -5e-10, 1e-9},
     .IterLimit = 2000,
     .Sha256 = "d80e48ee402129f3affb45a17068b8fb61f48438b049bf9e37cfbfaafcb74e2d"},
    {.Name = "near_the_precision_limit",
     .Region = {-0.10109636384562, 0.95628651080914, 1e-13},
     .IterLimit = 3000,
     .Sha256 = "9f6e23e113151bd169486ae6e2d63f9d81df156354789cc8dc7d9fd5d0ff51fc"},
    {.Name = "cardioid_and_bulbs",
     .Region = {-1.25, -0.4, 0.8},
     .IterLimit = 200000,
     .Sha256 = "cea3dd3ffa7a27b99773b9fccf611a833d923071a1cb3c79cc846748e308075b"},
};

class PictureFingerprints : public testing::TestWithParam<TFingerprint> {
 protected:
  void SetUp() override { SetFloatEnvironment(); }
};

TEST_P(PictureFingerprints, MatchTheX87) {
  const TFingerprint& view = GetParam();
  const std::string actual = PictureFingerprint(RenderPicture(view.Region, view.IterLimit));
  // tools/make-fingerprints reads the recorded value from the test's XML report.
  RecordProperty("fingerprint", actual);
  EXPECT_EQ(actual, view.Sha256) << "the picture differs from the x87's";
}

INSTANTIATE_TEST_SUITE_P(Views, PictureFingerprints, testing::ValuesIn(Fingerprints), CaseName());

}  // namespace
