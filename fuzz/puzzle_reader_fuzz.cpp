// Feeds arbitrary bytes to the puzzle reader in both profiles. Each input is
// read three times: twice from one piece of memory and once a byte at a
// time, so that the read buffer's edges fall everywhere; all three must give
// the same numbers or the same failure at the same call.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "console/byte_source.h"
#include "console/failures.h"
#include "program/field_number.h"
#include "program/puzzle_reader.h"

namespace {

using namespace sudoku;

// Hands out its bytes one at a time.
class TrickleSource final : public ByteSource {
 public:
  explicit TrickleSource(std::string_view bytes) : bytes_(bytes) {}

 protected:
  bool refill(CallSite) override {
    if (at_ == bytes_.size()) {
      return false;
    }
    setWindow(bytes_.data() + at_, bytes_.data() + at_ + 1);
    ++at_;
    return true;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

struct Result {
  int count = 0;
  FailureNumber failure{};       // with a failure: its number
  std::optional<CallSite> site;  // and the failing call
  CellList values{};

  bool operator==(const Result& other) const {
    return count == other.count && failure == other.failure && site == other.site &&
           std::memcmp(values.data(), other.values.data(), sizeof values) == 0;
  }
};

Result readAll(Profile profile, ByteSource& source) {
  PuzzleState state(profile);
  const StatementCheck noCheck;
  Result result;
  try {
    result.count = readPuzzleFrom(source, state, noCheck);
  } catch (const RunEnd& end) {
    result.failure = end.number;
    result.site = end.site;
  }
  result.values = state.values;
  return result;
}

void check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

void checkInvariants(Profile profile, const Result& result) {
  check(result.count >= 0 && result.count <= kLastPosition);
  for (const float value : result.values) {
    check(std::isfinite(value));
    check(!(value == 0 && std::signbit(value)));  // zero is always positive zero
  }
  if (!result.site) {
    check(result.failure == FailureNumber{});  // read to the end
    return;
  }
  switch (result.failure) {
    case FailureNumber::inputPastEnd:
      check(result.site == CallSite::readNumber);
      break;
    case FailureNumber::subscriptOutOfRange:
      check(profile == Profile::first && result.site == CallSite::storeNumber);
      break;
    case FailureNumber::overflow:
    case FailureNumber::typeMismatch:
      check(profile == Profile::first && result.site == CallSite::readNumber);
      break;
    default:
      check(false);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const Profile profile : {Profile::first, Profile::second}) {
    MemorySource once(bytes);
    MemorySource again(bytes);
    TrickleSource trickle(bytes);
    const Result first = readAll(profile, once);
    checkInvariants(profile, first);
    check(readAll(profile, again) == first);
    check(readAll(profile, trickle) == first);

    // The number syntax alone, on the raw bytes as one field.
    float a = 0;
    float b = 0;
    FailureNumber failureA{};
    FailureNumber failureB{};
    try {
      a = parseFieldNumber(profile, bytes);
    } catch (const RunEnd& end) {
      failureA = end.number;
    }
    try {
      b = parseFieldNumber(profile, bytes);
    } catch (const RunEnd& end) {
      failureB = end.number;
    }
    check(failureA == failureB && std::memcmp(&a, &b, sizeof a) == 0);
    check(std::isfinite(a));
  }
  return 0;
}
