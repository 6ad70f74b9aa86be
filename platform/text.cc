/*
 * Reads and writes numbers, dates and log lines for byte texts in a single-byte code page, working
 * byte by byte with ASCII-only case folding so that no locale changes a result. NumericValue
 * copies the prefix it accepts into a clean string and parses that with from_chars, using strtod
 * only when the value is out of range. NumberText lays out the shortest round-trip scientific
 * form; BlankNumberText and the integer rounders build on it. The date and time texts share
 * Joined, and LogLine joins DateText, TimeText and SecondFraction.
 */
#include "platform/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/error.h"

namespace kav {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Only ASCII letters change; bytes above 127 in the code page stay as they are.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace

double NumericValue(std::string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && IsBlank(text[i])) ++i;
  std::string number;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') number += '-';
    ++i;
  }
  size_t digits = 0;
  while (i < n && IsDigit(text[i])) number += text[i++], ++digits;
  if (i < n && text[i] == '.') {
    number += '.';
    ++i;
    while (i < n && IsDigit(text[i])) number += text[i++], ++digits;
  }
  // A sign or point with no digit ("-", ".", "+.e5") is no number and reads as 0.
  if (digits == 0) return 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    std::string exponent = "e";
    if (j < n && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    size_t exponent_digits = 0;
    while (j < n && IsDigit(text[j])) exponent += text[j++], ++exponent_digits;
    // An "e" with no digit after it ends the number before the "e": "12e" and "12e+" both read as
    // 12.
    if (exponent_digits > 0) number += exponent;
  }
  double value = 0;
  const char* first = number.data();
  if (number[0] == '-') ++first;  // from_chars takes no sign of its own here
  auto [ptr, ec] = std::from_chars(first, number.data() + number.size(), value);
  // On out of range from_chars leaves `value` unset, so strtod reads the signed text again:
  // "1e-400" gives 0 or a tiny value, while "1e400" gives infinity and throws.
  if (ec == std::errc::result_out_of_range) {
    // Too small reads as 0 (or nearly); only a too large magnitude overflows.
    value = std::strtod(number.c_str(), nullptr);
    if (std::isinf(value))
      throw Error(ErrorKind::kOverflow, "Overflow: " + std::string(text));
    return value;
  }
  (void)ptr;
  // The sign is put back after parsing, so "-0" gives -0.0.
  return number[0] == '-' ? -value : value;
}

// In the default rounding mode nearbyint rounds halves to even: 2.5 gives 2, 3.5 gives 4.
double RoundHalfEven(double value) { return std::nearbyint(value); }

int32_t RoundToInt32(double value) {
  const double rounded = RoundHalfEven(value);
  // The range is checked after rounding, so 2147483647.4 passes and 2147483647.5 (which rounds to
  // 2147483648) throws; a NaN fails both tests and throws as well.
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) {
    throw Error(ErrorKind::kOverflow, "Overflow: " + NumberText(value));
  }
  return static_cast<int32_t>(rounded);
}

int16_t RoundToInt16(double value) {
  const double rounded = RoundHalfEven(value);
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) {
    throw Error(ErrorKind::kOverflow, "Overflow: " + NumberText(value));
  }
  return static_cast<int16_t>(rounded);
}

std::string NumberText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Inf" : "Inf";
  if (value == 0) return "0";
  // Shortest digits that read back as the same value, then laid out in fixed
  // form for moderate exponents and as "1E+20" / "1E-05" beyond them.
  char buffer[64];
  // Without a precision, to_chars gives the shortest digits that read back exactly: 1234.5 gives
  // "1.2345e+03", so digits is "12345" and exponent is 3, giving "1234.5".
  auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                              std::chars_format::scientific);
  std::string scientific(buffer, result.ptr);
  const size_t e = scientific.find('e');
  std::string digits = scientific.substr(0, e);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  const int exponent = std::stoi(scientific.substr(e + 1));
  std::string out = value < 0 ? "-" : "";
  const int n = static_cast<int>(digits.size());
  // 1e20 gives "1E+20" and 1e-5 gives "1E-05", while 0.0001 (exponent -4) stays fixed as "0.0001".
  if (exponent >= 15 || exponent < -4) {
    out += digits[0];
    if (n > 1) out += "." + digits.substr(1);
    char exp_text[16];
    std::snprintf(exp_text, sizeof exp_text, "E%c%02d", exponent < 0 ? '-' : '+',
                  std::abs(exponent));
    return out + exp_text;
  }
  if (exponent < 0) return out + "0." + std::string(-exponent - 1, '0') + digits;
  // When there are fewer digits than whole places, zeros pad the end: 1200 gives "12" and exponent
  // 3, so the text is "1200".
  if (n <= exponent + 1) return out + digits + std::string(exponent + 1 - n, '0');
  return out + digits.substr(0, exponent + 1) + "." + digits.substr(exponent + 1);
}

std::string BlankNumberText(double value) {
  std::string text = NumberText(value);
  const bool negative = !text.empty() && text[0] == '-';
  std::string body = negative ? text.substr(1) : text;
  // Only a leading "0." loses its zero: 0.5 gives " .5" and -0.5 gives "-.5".
  if (body.size() > 1 && body[0] == '0' && body[1] == '.') body.erase(0, 1);
  return (negative ? "-" : " ") + body;
}

std::string Trim(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;
  return std::string(text.substr(begin, end - begin));
}

std::string ToUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Upper(c);
  return out;
}

std::string ToLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Lower(c);
  return out;
}

bool EqualExact(std::string_view a, std::string_view b) { return a == b; }

bool EqualKeys(std::string_view a, std::string_view b) {
  return ToUpper(Trim(a)) == ToUpper(Trim(b));
}

bool ContainsNoCase(std::string_view text, std::string_view part) {
  return ToUpper(text).find(ToUpper(part)) != std::string::npos;
}

namespace {

// Three numbers zero-padded to two, two and `last_width` digits, joined by
// `separator` (as printf's "%02d-%02d-%04d"). Every cache look formats a
// stamp, so this stays free of printf.
std::string Joined(int a, int b, int c, char separator, size_t last_width) {
  std::string text;
  text.reserve(12);
  auto append = [&text](int value, size_t width) {
    // The minus sign counts toward the width, so -5 at width 2 is "-5". Widening to int64_t before
    // negating keeps INT_MIN from overflowing.
    if (value < 0) text += '-';
    const std::string digits = std::to_string(value < 0 ? -static_cast<int64_t>(value)
                                                        : static_cast<int64_t>(value));
    if (digits.size() + (value < 0 ? 1 : 0) < width) {
      text.append(width - digits.size() - (value < 0 ? 1 : 0), '0');
    }
    text += digits;
  };
  append(a, 2);
  text += separator;
  append(b, 2);
  text += separator;
  append(c, last_width);
  return text;
}

}  // namespace

std::string DateText(const DateTime& when) {
  return Joined(when.month, when.day, when.year, '-', 4);
}

std::string TimeText(const DateTime& when) {
  return Joined(when.hour, when.minute, when.second, ':', 2);
}

std::string DateTimeText(const DateTime& when) {
  return Joined(when.month, when.day, when.year, '/', 4) + " " + TimeText(when);
}

std::string SecondFraction(float seconds_since_midnight) {
  const float fraction = seconds_since_midnight - std::floor(seconds_since_midnight);
  // A whole second adds nothing, so the log line reads "22:17:05| ".
  if (fraction == 0.0f) return "";
  // A single-precision value shows at most seven significant digits.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.7G", static_cast<double>(fraction));
  std::string text = buffer;
  if (text.find('E') == std::string::npos && text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
  }
  // The leading "0" is dropped so that the fraction joins the seconds directly: 0.25 gives ".25",
  // and the time becomes "22:17:05.25".
  if (text.size() > 1 && text[0] == '0' && text[1] == '.') text.erase(0, 1);
  return text;
}

std::string LogLine(const DateTime& when, float seconds_since_midnight,
                    std::string_view message) {
  std::string line = DateText(when) + " " + TimeText(when) +
                     SecondFraction(seconds_since_midnight) + "| ";
  line += message;
  return line;
}

}  // namespace kav
