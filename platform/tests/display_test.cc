#include "platform/display.h"

#include <gtest/gtest.h>

#include "platform/video_text.h"

namespace lenslog {
namespace {

TEST(Monochrome, MapsEveryColourToWhatAMonochromeScreenShows) {
  struct Case {
    uint8_t colour, mono;
  };
  const Case cases[] = {
      {0x0E, 0x0F},  // yellow on black: light grey, bright kept
      {0x30, 0x70},  // black on cyan
      {0x07, 0x07}, {0x70, 0x70}, {0x01, 0x01}, {0x09, 0x09}, {0x3F, 0x0F},  // bright on cyan
      {0x7E, 0x78},                                                          // bright on light grey
      {0x44, 0x00},  // foreground equals background
      {0x13, 0x07},  // cyan on blue
      {0x4F, 0x0F},  // the run-time windows' bright white on red
      {0xB0, 0xF0},  // blinking black on cyan
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MonochromeAttribute(c.colour), c.mono) << std::hex << int(c.colour);
  }
  for (int a = 0; a < 256; ++a) {
    const uint8_t once = MonochromeAttribute(uint8_t(a));
    EXPECT_EQ(MonochromeAttribute(once), once) << a;
  }
}

TEST(VideoText, ShowsRowsAsUtf8AndCellsAsHex) {
  VideoMemory video;
  video.Fill({' ', 0x07});
  video.at(1, 1) = {0xC9, 0x1F};
  video.at(1, 2) = {'A', 0x30};
  video.at(25, 80) = {0xBB, 0x07};
  const std::string text = VideoText(video);
  EXPECT_EQ(text.substr(0, text.find('\n')), "╔A");
  EXPECT_EQ(text.substr(text.rfind('\n', text.size() - 2) + 1), std::string(79, ' ') + "╗\n");
  const std::string attrs = VideoAttributes(video);
  EXPECT_EQ(attrs.substr(0, 6), "1F3007");
  EXPECT_EQ(attrs.size(), std::size_t(25 * 161));
  EXPECT_EQ(RowBytes(video, 1).substr(0, 2),
            "\xC9"
            "A");
}

}  // namespace
}  // namespace lenslog
