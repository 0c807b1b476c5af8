// PNG files read back through libpng: the view a file of ours names, read from the file as the
// program wrote it; the rows as they were written; and files that name no view, or cannot be
// read, told apart from ours.
#include "cli/png_reader.h"

#include <gtest/gtest.h>

#include <QImage>
#include <bit>
#include <filesystem>
#include <fstream>
#include <vector>

#include "cli/png_guard.h"
#include "cli/png_writer.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/test_names.h"

namespace fs = std::filesystem;

namespace {

class PngReaderTest : public ::testing::Test {
 protected:
  // Writes a picture of View's size, row r all index r % 201, to Name.
  std::string WritePng(const std::string& Name, const TView& View) const {
    TMemorySink sink;
    TPngWriter writer(std::uint32_t(View.Width), std::uint32_t(View.Height), View, sink);
    std::vector<std::uint8_t> row(std::size_t(View.Width));
    for (std::int32_t r = 0; r < View.Height; ++r) {
      std::fill(row.begin(), row.end(), std::uint8_t(r % 201));
      writer.AddRow(row.data());
    }
    writer.Finish();
    return Put(Name, {sink.Bytes.begin(), sink.Bytes.end()});
  }

  std::string Put(const std::string& Name, const std::string& Bytes) const {
    std::ofstream(Folder_ / Name, std::ios::binary) << Bytes;
    return (Folder_ / Name).string();
  }

  const TScratchFolder Scratch_{"ostrilo-png"};
  const fs::path Folder_ = Scratch_.Path();
};

const TView Views[] = {
    {{-0.748, 0.095, 0.006}, 5000, 40, 30, std::nullopt},
    {{0.1 + 0.2, -1.0 / 3, 5e-324}, -7, 3, 250, TPart{2, 5}},
    {{-1e300, 4.16333634234434E-17, 1e301}, 2147483647, 1, 1, std::nullopt},
};

TEST_F(PngReaderTest, ViewReadsBackBitForBit) {
  for (const TView& view : Views) {
    const std::string path = WritePng("view.png", view);
    const std::optional<TView> read = ReadPngView(path);
    ASSERT_TRUE(read.has_value()) << FormatView(view);
    EXPECT_TRUE(SameWholePicture(*read, view)) << FormatView(*read);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(read->Region.X),
              std::bit_cast<std::uint64_t>(view.Region.X));
    EXPECT_EQ(read->Part, view.Part);
  }
}

TEST_F(PngReaderTest, RowsReadBackAsWritten) {
  const TView view = Views[1];
  TPngReader reader(WritePng("rows.png", view));
  EXPECT_EQ(reader.Width(), 3u);
  EXPECT_EQ(reader.Height(), 250u);
  EXPECT_TRUE(reader.IndexedBytes());
  EXPECT_EQ(reader.Text("Software"), SoftwareText());
  std::vector<std::uint8_t> row(3);
  for (int r = 0; r < 250; ++r) {
    reader.ReadRow(row.data());
    ASSERT_EQ(row, std::vector<std::uint8_t>(3, std::uint8_t(r % 201))) << "row " << r;
  }
  EXPECT_NO_THROW(reader.Finish());
}

// Cut short inside its pixels, a file reads as far as it goes and then fails.
TEST_F(PngReaderTest, TruncatedPixelsAreAnError) {
  const std::string path = WritePng("whole.png", {{0, 0, 1}, 100, 300, 300, std::nullopt});
  std::ifstream file(path, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  TPngReader reader(Put("cut.png", bytes.substr(0, bytes.size() - 300)));
  std::vector<std::uint8_t> row(300);
  EXPECT_THROW(
      {
        for (int r = 0; r < 300; ++r) reader.ReadRow(row.data());
        reader.Finish();
      },
      TPngError);
}

TEST_F(PngReaderTest, FilesWithoutAViewNameNone) {
  QImage plain(4, 4, QImage::Format_RGB32);
  plain.fill(Qt::red);
  ASSERT_TRUE(plain.save(QString::fromStdString((Folder_ / "plain.png").string())));
  EXPECT_FALSE(ReadPngView((Folder_ / "plain.png").string()).has_value());
  EXPECT_FALSE(ReadPngView(Put("text.png", "not a picture")).has_value());
  EXPECT_THROW(ReadPngView((Folder_ / "missing.png").string()), TPngFileUnopened);
  QImage other(4, 4, QImage::Format_RGB32);
  other.setText(ViewKeyword, "x=1 y=2");
  ASSERT_TRUE(other.save(QString::fromStdString((Folder_ / "bad_view.png").string())));
  EXPECT_FALSE(ReadPngView((Folder_ / "bad_view.png").string()).has_value());
}

}  // namespace
