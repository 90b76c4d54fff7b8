// The local file system behind the picture cache: whole-file reads under a cap, atomic
// writes that leave no temporary file, deletes and folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/FileSystem.h"
#include "support/TempDir.h"

namespace {

TEST(LocalFileSystem, WritesReadsAndDeletesWholeFiles) {
    TempDir dir;
    LocalFileSystem fs;
    std::string error, bytes;
    const std::string folder = dir.File("a/b");
    ASSERT_TRUE(fs.MakeFolders(folder, error)) << error;
    const std::string file = folder + "/-12345";
    EXPECT_FALSE(fs.Exists(file));
    const std::string body("\x89PNG\0\xff", 6);
    ASSERT_TRUE(fs.WriteAtomic(file, body, error)) << error;
    ASSERT_TRUE(fs.WriteAtomic(file, body + body, error)) << error;  // replaces it whole
    EXPECT_TRUE(fs.Exists(file));
    EXPECT_TRUE(fs.ReadAll(file, 12, bytes, error)) << error;
    EXPECT_EQ(bytes, body + body);
    // Only the file itself is left: the temporary copy was renamed over it.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) entries += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(entries, 1);

    EXPECT_FALSE(fs.ReadAll(file, 11, bytes, error)) << "one byte over the cap";
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs.Delete(file));
    EXPECT_FALSE(fs.Exists(file));
    EXPECT_TRUE(fs.Delete(file)) << "gone already";
    EXPECT_FALSE(fs.ReadAll(file, 100, bytes, error));
    // A folder where a file is, and a write into a missing folder, fail with a reason.
    error.clear();
    EXPECT_FALSE(fs.MakeFolders(dir.Write("plain", "x") + "/sub", error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(fs.WriteAtomic(dir.File("missing/file"), body, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs.Exists(folder)) << "a folder is not a file";
}

}  // namespace
