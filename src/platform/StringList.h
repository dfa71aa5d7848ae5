#pragma once

#include <string>
#include <vector>

namespace vm {

// The framework's string list: an ordered list of UTF-8 lines.
class TStringList {
public:
  int Count() const { return static_cast<int>(Lines.size()); }
  const std::string& operator[](int index) const { return Lines.at(static_cast<std::size_t>(index)); }
  std::string& operator[](int index) { return Lines.at(static_cast<std::size_t>(index)); }
  int Add(const std::string& s);
  void Insert(int index, const std::string& s);
  void Delete(int index);
  void Clear() { Lines.clear(); }
  int IndexOf(const std::string& s) const; // exact match, -1 when absent
  bool operator==(const TStringList& other) const = default;

  // Lines joined with CR LF after each line, as the framework writes a list's text.
  std::string Text() const;
  // Splits at CR LF, LF or CR; a final line ending adds no empty line.
  void SetText(const std::string& text);

  void LoadFromFile(const std::string& fileName); // UTF-8 or Windows-1252 text
  void SaveToFile(const std::string& fileName) const;

  std::vector<std::string> Lines;
};

} // namespace vm
