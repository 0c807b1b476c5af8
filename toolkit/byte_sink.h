// Where an encoder's bytes go, in order: a picture file, or memory in the tests. What the bytes
// hold is left to the encoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TByteSink {
 public:
  // Takes Size bytes at Data; reports a failure by throwing.
  virtual void Write(const std::uint8_t* Data, std::size_t Size) = 0;

 protected:
  ~TByteSink() = default;
};

class TMemorySink final : public TByteSink {
 public:
  void Write(const std::uint8_t* Data, std::size_t Size) override {
    Bytes.insert(Bytes.end(), Data, Data + Size);
  }
  std::vector<std::uint8_t> Bytes;
};
