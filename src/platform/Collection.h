#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace vm {

// An owning, ordered list of items: the framework's collection. Items are kept at stable
// addresses, so the not-owned pointers that other objects hold stay valid until the item is
// deleted.
template <class T> class TCollection {
public:
  int Count() const { return static_cast<int>(Items.size()); }
  T* operator[](int index) const { return Items.at(static_cast<std::size_t>(index)).get(); }
  T* At(int index) const { return (*this)[index]; }

  T* Add(std::unique_ptr<T> item)
  {
    Items.push_back(std::move(item));
    return Items.back().get();
  }
  template <class... Args> T* Emplace(Args&&... args)
  {
    return Add(std::make_unique<T>(std::forward<Args>(args)...));
  }
  T* Insert(int index, std::unique_ptr<T> item)
  {
    index = std::clamp(index, 0, Count());
    Items.insert(Items.begin() + index, std::move(item));
    return Items[static_cast<std::size_t>(index)].get();
  }
  int IndexOf(const T* item) const
  {
    for (std::size_t i = 0; i < Items.size(); ++i)
      if (Items[i].get() == item)
        return static_cast<int>(i);
    return -1;
  }
  void Delete(int index) { Items.erase(Items.begin() + index); }
  std::unique_ptr<T> Extract(int index)
  {
    std::unique_ptr<T> out = std::move(Items.at(static_cast<std::size_t>(index)));
    Items.erase(Items.begin() + index);
    return out;
  }
  // Moves the item at from so that it ends at index to.
  void Move(int from, int to)
  {
    if (from == to)
      return;
    auto item = Extract(from);
    Insert(to, std::move(item));
  }
  void Exchange(int a, int b) { std::swap(Items.at(a), Items.at(b)); }
  void Clear() { Items.clear(); }

  auto begin() const { return Items.begin(); }
  auto end() const { return Items.end(); }

private:
  std::vector<std::unique_ptr<T>> Items;
};

} // namespace vm
