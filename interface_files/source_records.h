// Source records: a message with the place it comes from, as the first line
// "SET SOURCE = <source>". A record without a source gets the machine's local
// ID, which the caller supplies (STATUS keeps it).
#ifndef INTERFACE_FILES_SOURCE_RECORDS_H_
#define INTERFACE_FILES_SOURCE_RECORDS_H_

#include <functional>
#include <string>

namespace kav {

struct SourceRecord {
  std::string Source;  // where the body comes from; a local ID
  std::string Body;    // the message
};

// The machine's local ID; may throw kav::Error.
using LocalIdSource = std::function<std::string()>;

// "SET SOURCE = " + source + CR LF + body; "" for a blank body. A blank source
// or "0.0.0.0" becomes the local ID.
std::string MakeSourceRecord(const std::string& source, const std::string& body,
                             const LocalIdSource& local_id);

// The record in `text`; a text that does not begin with "SET SOURCE" (any
// case) is a body from the local ID. kInvalidArgument for a record whose first
// line has no CR LF after it or whose first "=" stands after its first CR LF.
SourceRecord ParseSourceRecord(const std::string& text, const LocalIdSource& local_id);

}  // namespace kav

#endif  // INTERFACE_FILES_SOURCE_RECORDS_H_
