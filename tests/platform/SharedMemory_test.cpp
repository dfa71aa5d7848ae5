/*
 * Checks the naming and the life of a shared memory block, from creation through views and readers
 * to removal, then how a library loader reports failures. The block test is one sequence: its
 * results depend on which handle is still open and whether the name is still linked.
 */
#include "platform/DynamicLibrary.h"
#include "platform/SharedMemory.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace vm;

TEST(SharedMemory, ThePrivateNameHoldsUserAndProcessAndNoSlash)
{
  const std::string suffix = "." + std::to_string(geteuid()) + "." + std::to_string(getpid());
  EXPECT_EQ("/Glyphon_Data" + suffix, SharedMemory::PrivateName("Glyphon_Data"));
  EXPECT_EQ("/.._x_y" + suffix, SharedMemory::PrivateName("../x/y"));
}

// A view never reaches past what the object holds: touching it would raise SIGBUS.
TEST(SharedMemory, AViewIsRefusedWhereTheObjectIsShort)
{
  const int fd = SharedMemory::Create("short_block", 100);
  ASSERT_GE(fd, 0);
  // One byte too many in both calls: 0 + 101 and 90 + 11 each end at 101, past the 100 bytes held.
  EXPECT_EQ(nullptr, SharedMemory::MapView(fd, 0, 101, true));
  EXPECT_EQ(nullptr, SharedMemory::MapView(fd, 90, 11, true));
  void* view = SharedMemory::MapView(fd, 50, 50, true);
  ASSERT_NE(nullptr, view);
  // Index 49 of a view at offset 50 is byte 99, the object's last.
  static_cast<uint8_t*>(view)[49] = 1;
  SharedMemory::UnmapView(view, 50, 50);

  int reader = -1;
  EXPECT_EQ(SharedMemory::OpenResult::Refused,
            SharedMemory::OpenReadOnly("short_block", 101, reader));
  EXPECT_EQ(SharedMemory::OpenResult::Opened,
            SharedMemory::OpenReadOnly("short_block", 100, reader));
  SharedMemory::CloseHandle(reader);
  // A live block is not replaced by a second writer.
  EXPECT_EQ(-1, SharedMemory::Create("short_block", 100));

  SharedMemory::CloseHandle(fd);
  // Its writer gone, the block is stale.
  EXPECT_EQ(SharedMemory::OpenResult::Stale, SharedMemory::OpenReadOnly("short_block", 1, reader));
  // Closing the writer left the name in place, hence Stale above; unlinking it gives Missing.
  SharedMemory::Unlink("short_block");
  EXPECT_EQ(SharedMemory::OpenResult::Missing,
            SharedMemory::OpenReadOnly("short_block", 1, reader));
}

TEST(DynamicLibrary, FailuresSayWhy)
{
  DynamicLibrary library;
  // A bare name is refused, even one the system's own loader could find by searching.
  EXPECT_FALSE(library.Load("libm.so.6"));
  EXPECT_NE(std::string::npos, library.ErrorText().find("absolute"));
  EXPECT_FALSE(library.Load("/nonexistent/Glyphon.dll"));
  EXPECT_NE(std::string::npos, library.ErrorText().find("Glyphon.dll"));
  EXPECT_EQ(nullptr, library.Symbol("InitForm"));
  EXPECT_FALSE(library.ErrorText().empty());
  EXPECT_FALSE(library.Loaded());
}
