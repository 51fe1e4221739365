// The video buffer (bounds, modes, what a flush sends), the code page 437
// glyphs against the C library's own table, and the choice of the character
// locale.
#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iconv.h>
#include <langinfo.h>
#include <string>

#include "platform/terminal.h"
#include "platform/video.h"

namespace {

std::string utf8(char32_t u) {
  std::string s;
  if (u < 0x80)
    s += char(u);
  else if (u < 0x800)
    s += char(0xC0 | (u >> 6)), s += char(0x80 | (u & 0x3F));
  else
    s += char(0xE0 | (u >> 12)), s += char(0x80 | ((u >> 6) & 0x3F)), s += char(0x80 | (u & 0x3F));
  return s;
}

// What iconv makes of one code page 437 byte, as UTF-8.
std::string iconvFrom437(uint8_t byte) {
  iconv_t cd = iconv_open("UTF-8", "IBM437");
  if (cd == iconv_t(-1)) return "no converter";
  char in[1] = {char(byte)}, out[8];
  char *ip = in, *op = out;
  size_t il = 1, ol = sizeof out;
  size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  return r == size_t(-1) ? "fails" : std::string(out, size_t(op - out));
}

TEST(Glyphs, UpperHalfIsCodePage437AsIconvHasIt) {
  for (int b = 0x80; b <= 0xFF; b++)
    EXPECT_EQ(utf8(videoGlyph(uint8_t(b))), iconvFrom437(uint8_t(b))) << std::hex << b;
}

TEST(Glyphs, ControlBytesShowThePcGlyphs) {
  const std::string want = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
  std::string got;
  for (int b = 0; b < 0x20; b++) got += utf8(videoGlyph(uint8_t(b)));
  EXPECT_EQ(got, want);
  EXPECT_EQ(utf8(videoGlyph(0x7F)), "⌂");
  EXPECT_EQ(utf8(videoGlyph('A')), "A");
}

TEST(Glyphs, TypedCharactersMapBackToTheirByte) {
  for (int b = 0x80; b <= 0xFF; b++) EXPECT_EQ(videoCodeOf(videoGlyph(uint8_t(b))), b) << b;
  for (int b = 0x20; b <= 0x7E; b++) EXPECT_EQ(videoCodeOf(char32_t(b)), b);
  // Control glyphs and characters the code page lacks give nothing.
  for (char32_t u : {U'\0', U'\r', U'\x7f', U'☺', U'⌂', U'€', U'😀'}) EXPECT_EQ(videoCodeOf(u), -1);
}

class VideoBufferTest : public ::testing::Test {
protected:
  void SetUp() override { videoSetLines(25); }
  void TearDown() override { videoSetLines(25); }
};

TEST_F(VideoBufferTest, WritesOutsideTheBufferAreIgnored) {
  videoPut(0, 0, 'a', 0x1F);
  videoPut(24, 79, 'z', 0x70);
  EXPECT_EQ(videoChar(0, 0), 'a');
  EXPECT_EQ(videoAttr(0, 0), 0x1F);
  EXPECT_EQ(videoChar(24, 79), 'z');
  EXPECT_EQ(videoAttr(24, 79), 0x70);
  const int outside[][2] = {{-1, 0}, {0, -1}, {0, 80}, {25, 0}, {25, 79}, {-5, 100}};
  for (auto &p : outside) {
    videoPut(p[0], p[1], 'X', 0x4E);
    EXPECT_EQ(videoChar(p[0], p[1]), ' ');
    EXPECT_EQ(videoAttr(p[0], p[1]), 0);
  }
  for (int l = 0; l < 25; l++)
    for (int c = 0; c < 80; c++) ASSERT_NE(videoChar(l, c), 'X') << l << "," << c;
}

TEST_F(VideoBufferTest, ModeChangeResizesAndClears) {
  videoPut(3, 3, 'q', 0x12);
  videoSetLines(50);
  EXPECT_EQ(videoLines(), 50);
  EXPECT_EQ(videoChar(3, 3), ' ');
  videoPut(49, 79, 'e', 0x07);
  EXPECT_EQ(videoChar(49, 79), 'e');
  EXPECT_TRUE(videoLinesAvailable(60)); // headless: every mode fits
  videoSetLines(0);                     // nonsense is clamped, not a crash
  EXPECT_EQ(videoLines(), 1);
  videoPut(0, 79, 'x', 0);
  EXPECT_EQ(videoChar(0, 79), 'x');
}

TEST_F(VideoBufferTest, FlushSendsOnlyChangedCells) {
  videoFlush(); // after the mode change: the whole screen
  long start = videoCellsFlushed();
  videoFlush();
  EXPECT_EQ(videoCellsFlushed(), start);
  videoPut(5, 10, 'a', 0x07);
  videoPut(5, 11, 'b', 0x07);
  videoPut(20, 0, ' ', 0x17); // same character, new colour
  videoPut(7, 7, ' ', 0x07);  // unchanged
  videoFlush();
  EXPECT_EQ(videoCellsFlushed() - start, 3);
  videoPut(5, 10, 'a', 0x07); // written again with the same value
  videoFlush();
  EXPECT_EQ(videoCellsFlushed() - start, 3);
  videoInvalidate();
  videoFlush();
  EXPECT_EQ(videoCellsFlushed() - start, 3 + 25 * 80);
}

// Runs the locale choice with LC_ALL, LC_CTYPE unset and LANG as given; returns
// the code set in force afterwards.
std::string codesetWithLang(const char *lang) {
  unsetenv("LC_ALL");
  unsetenv("LC_CTYPE");
  setenv("LANG", lang, 1);
  terminalChooseLocale();
  return nl_langinfo(CODESET);
}

TEST(Locale, TerminalAlwaysGetsAUtf8CharacterLocale) {
  std::string saved = std::getenv("LANG") ? std::getenv("LANG") : "";
  for (const char *lang : {"C", "POSIX", "de_DE.UTF-8", "xx_YY", "C.UTF-8", ""})
    EXPECT_EQ(codesetWithLang(lang), "UTF-8") << "LANG=" << lang;
  setenv("LANG", saved.c_str(), 1);
  std::setlocale(LC_CTYPE, "C");
}

} // namespace
