/*
 * Builds the type by lowering letters, keeping digits and ".-+", and turning other printable
 * characters into "-", so "My_Data" and "my data" share one type.
 */
#include "platform/ClipboardFormat.h"

namespace vm {

std::string RegisterClipboardFormat(const std::string& name)
{
  if (name.empty())
    return {};
  std::string type = "application/x-";
  for (const char c : name) {
    if (c < 32 || c > 126)
      return {};
    if (c >= 'A' && c <= 'Z')
      type += static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+')
      type += c;
    else
      type += '-';
  }
  return type;
}

} // namespace vm
