// A sequence of bytes read from its start, one at a time, through a window
// that the source refills: a file through its small read buffer, or bytes
// held in memory. The puzzle reader scans any of them the same way.
#pragma once

#include <string_view>

#include "console/call_sites.h"
#include "console/contract.h"

namespace sudoku {

class ByteSource {
 public:
  static constexpr int kNoByte = -1;  // the physical end of the bytes

  virtual ~ByteSource() = default;

  // The next byte (0 to 255) without consuming it, or kNoByte at the end.
  // A source that reads a device raises the failure of a refused read with
  // the CallSite `site` of the operation that reads.
  int peek(CallSite site) {
    if (next_ == end_ && !refill(site)) {
      return kNoByte;
    }
    return static_cast<unsigned char>(*next_);
  }

  // Consumes the byte that peek returned; peek must have returned a byte.
  void skip() {
    SUDOKU_REQUIRE(next_ != end_);
    ++next_;
  }

 protected:
  ByteSource() = default;
  ByteSource(const ByteSource&) = default;
  ByteSource& operator=(const ByteSource&) = default;

  // Makes the next bytes visible through setWindow; false at the end.
  virtual bool refill(CallSite site) = 0;
  void setWindow(const char* begin, const char* end) {
    next_ = begin;
    end_ = end;
  }

 private:
  const char* next_ = nullptr;
  const char* end_ = nullptr;
};

// Bytes held by the caller, who keeps them alive while they are read.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}

 protected:
  bool refill(CallSite) override {
    if (given_ || bytes_.empty()) {
      return false;
    }
    given_ = true;
    setWindow(bytes_.data(), bytes_.data() + bytes_.size());
    return true;
  }

 private:
  std::string_view bytes_;
  bool given_ = false;
};

}  // namespace sudoku
