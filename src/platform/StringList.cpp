/*
 * Edits a vector of lines in place and converts it to and from a single text. Loading reads the
 * whole file and hands it to SetText; saving joins the lines with Text and goes through
 * WriteWholeFileAtomic, so a failed write leaves the old file standing.
 */
#include "platform/StringList.h"

#include "platform/Streams.h"

namespace vm {

int TStringList::Add(const std::string& s)
{
  Lines.push_back(s);
  return Count() - 1;
}

void TStringList::Insert(int index, const std::string& s)
{
  // The index is unchecked and must lie in 0 to Count(); Count() itself appends.
  Lines.insert(Lines.begin() + index, s);
}

void TStringList::Delete(int index)
{
  Lines.erase(Lines.begin() + index);
}

int TStringList::IndexOf(const std::string& s) const
{
  for (std::size_t i = 0; i < Lines.size(); ++i)
    if (Lines[i] == s)
      return static_cast<int>(i);
  return -1;
}

std::string TStringList::Text() const
{
  std::string out;
  for (const auto& l : Lines) {
    out += l;
    out += "\r\n";
  }
  return out;
}

void TStringList::SetText(const std::string& text)
{
  Lines.clear();
  std::string cur;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      Lines.push_back(cur);
      cur.clear();
      // CR LF counts as one ending: "a\r\n\r\nb" gives "a", "" and "b".
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
        ++i;
    } else {
      cur += c;
    }
  }
  if (!cur.empty())
    Lines.push_back(cur);
}

void TStringList::LoadFromFile(const std::string& fileName)
{
  const auto bytes = ReadWholeFile(fileName);
  SetText(std::string(bytes.begin(), bytes.end()));
}

void TStringList::SaveToFile(const std::string& fileName) const
{
  const std::string t = Text();
  WriteWholeFileAtomic(fileName, t.data(), static_cast<int64_t>(t.size()));
}

} // namespace vm
