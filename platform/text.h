// Text helpers every module shares: numbers read from and written to texts,
// date and time texts, the log line, and the three kinds of text comparison.
// A text is a byte string in a single-byte code page; nothing here decodes it.
#ifndef PLATFORM_TEXT_H_
#define PLATFORM_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace kav {

// The value of the number at the start of `text`: blanks (spaces, tabs, line
// ends) skipped, then an optional sign, digits, an optional point with digits
// and an optional exponent. Reading stops at the first character that does not
// fit; 0 when no number stands there. Throws kOverflow past the range of a double.
double NumericValue(std::string_view text);

// Rounds to the nearest whole number, a half to the even neighbour.
double RoundHalfEven(double value);
// RoundHalfEven as a 32-bit (16-bit) integer; kOverflow outside its range.
int32_t RoundToInt32(double value);
int16_t RoundToInt16(double value);

// A number joined into a text directly: "512", "-3", "0.5", "1E+20".
std::string NumberText(double value);
// A number written with its leading blank: " 255", " .5", "-3", "-.5".
std::string BlankNumberText(double value);

// Spaces removed from both ends (spaces only, as the stored files expect).
std::string Trim(std::string_view text);
// Letters a-z raised to A-Z; other bytes unchanged.
std::string ToUpper(std::string_view text);
std::string ToLower(std::string_view text);

// The three comparisons: exact; trimmed and in upper case (databank keys);
// containment without regard to letter case.
bool EqualExact(std::string_view a, std::string_view b);
bool EqualKeys(std::string_view a, std::string_view b);
bool ContainsNoCase(std::string_view text, std::string_view part);

struct DateTime {
  int year = 2000;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// "12-11-2024" (month, day, year).
std::string DateText(const DateTime& when);
// "22:17:05".
std::string TimeText(const DateTime& when);
// "12/11/2024 22:17:05", the date-and-time text of file stamps.
std::string DateTimeText(const DateTime& when);

// The fraction of a clock reading in seconds since midnight: "" on a whole
// second, else ".25" or ".7304688" (at most seven significant digits).
std::string SecondFraction(float seconds_since_midnight);

// "12-11-2024 22:17:05.25| message", without the line end.
std::string LogLine(const DateTime& when, float seconds_since_midnight,
                    std::string_view message);

}  // namespace kav

#endif  // PLATFORM_TEXT_H_
