// The message and help files that Corvanel ships, checked byte by byte with a
// small reader of their own: layout, menu key codes, the widths the boxes,
// forms and windows allow, and the help sections the program asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frame/messages.h"
#include "ui/help.h"

namespace {

const std::string resourceDir = CORVANEL_RESOURCE_DIR;

// The widest interiors on an 80-column screen: a notice or error box, a list
// window (questions, information boxes, help), a prompt and a two-field form.
constexpr size_t textBoxColumns = 76;
constexpr size_t listColumns = 75;
constexpr size_t promptColumns = 75;
constexpr size_t formColumns = 77;

// A path of the length the texts are written for.
const std::string samplePath = "C:\\MAILBOX\\INCOMING\\REPORT.TXT";

std::string readBytes(const std::string &name) {
  std::ifstream in(resourceDir + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Splits DOS text into lines; every line must end with CR LF, with no lone CR
// or LF anywhere and nothing after the last line end.
std::vector<std::string> dosLines(const std::string &bytes, std::string &fault) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t lf = bytes.find('\n', start);
    if (lf == std::string::npos || lf == start || bytes[lf - 1] != '\r') {
      fault = "line " + std::to_string(lines.size() + 1) + " does not end with CR LF";
      return lines;
    }
    std::string line = bytes.substr(start, lf - 1 - start);
    if (line.find('\r') != std::string::npos) {
      fault = "lone CR in line " + std::to_string(lines.size() + 1);
      return lines;
    }
    lines.push_back(line);
    start = lf + 1;
  }
  return lines;
}

// The first byte that has no place in a code page 437 text file: a control
// character other than the line ends, or a UTF-8 sequence for a Latin-1
// letter (the sign of a file saved in the wrong encoding); empty when none.
std::string encodingFault(const std::string &bytes) {
  for (size_t i = 0; i < bytes.size(); i++) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    unsigned char next = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    if (c == 0xC3 && next >= 0x80 && next <= 0xBF)
      return "UTF-8 sequence at byte " + std::to_string(i);
    if (c < 32 && c != '\r' && c != '\n') return "control byte at " + std::to_string(i);
  }
  return "";
}

// The scan code of Alt + a letter on a US keyboard, 0 for anything else.
int altScanCode(char letter) {
  const std::string rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  const int first[] = {16, 30, 44};
  for (int r = 0; r < 3; r++) {
    size_t p = rows[r].find(letter);
    if (p != std::string::npos) return first[r] + int(p);
  }
  return 0;
}

// The message file as the format defines it.
struct MessageFile {
  std::string fault;                                    // empty when the layout is right
  std::vector<std::string> messages;                    // messages[k - 1] is message k
  std::vector<std::pair<std::string, std::string>> bar; // key code text, title
  std::vector<std::vector<std::string>> lists;          // [n][0] topic, then the items
  std::string marker;
  bool trailing = false; // lines after the marker

  const std::string &msg(int k) const {
    static const std::string none;
    return k >= 1 && size_t(k) <= messages.size() ? messages[size_t(k - 1)] : none;
  }
};

// Reads comma-separated fields across lines; a field ending at a comma leaves
// the rest of its line for the next one, a quoted field runs to the next quote.
struct FieldCursor {
  explicit FieldCursor(const std::vector<std::string> &all) : lines(all) {}
  const std::vector<std::string> &lines;
  size_t next = 0;
  std::string rest;
  bool pending = false;
  bool overrun = false;

  std::string line() {
    pending = false;
    if (next >= lines.size()) {
      overrun = true;
      return "";
    }
    return lines[next++];
  }

  std::string field() {
    std::string s = pending ? rest : line();
    pending = false;
    size_t p = s.find_first_not_of(' ');
    if (p == std::string::npos) return "";
    size_t end;
    std::string value;
    if (s[p] == '"') {
      size_t close = s.find('"', p + 1);
      value = s.substr(p + 1, close == std::string::npos ? std::string::npos : close - p - 1);
      end = close == std::string::npos ? close : s.find(',', close);
    } else {
      end = s.find(',', p);
      value = s.substr(p, end == std::string::npos ? end : end - p);
    }
    if (end != std::string::npos) {
      rest = s.substr(end + 1);
      pending = true;
    }
    return value;
  }
};

MessageFile parseMessageFile(const std::string &bytes) {
  MessageFile f;
  std::vector<std::string> lines = dosLines(bytes, f.fault);
  if (!f.fault.empty()) return f;
  FieldCursor in(lines);
  for (std::string l = in.line(); !l.empty(); l = in.line()) f.messages.push_back(l);
  for (int e = 0; e < 7; e++) {
    std::string code = in.field();
    f.bar.emplace_back(code, in.field());
  }
  for (int n = 0; n < 9; n++) {
    std::vector<std::string> list{in.field()};
    for (std::string item = in.field(); !item.empty() && !in.overrun; item = in.field())
      list.push_back(item);
    f.lists.push_back(list);
  }
  f.marker = in.line();
  f.trailing = in.next < lines.size();
  if (in.overrun) f.fault = "the file ends before the end marker";
  return f;
}

const std::vector<std::string> languages = {"TZR-E", "TZR-D"};

class MessageFileTest : public ::testing::TestWithParam<std::string> {
protected:
  void SetUp() override {
    bytes = readBytes(GetParam() + ".MSG");
    ASSERT_FALSE(bytes.empty()) << GetParam() << ".MSG is missing or empty";
    file = parseMessageFile(bytes);
    ASSERT_EQ(file.fault, "");
  }
  std::string bytes;
  MessageFile file;
};

TEST_P(MessageFileTest, SectionsHaveTheFixedShape) {
  EXPECT_EQ(encodingFault(bytes), "");
  ASSERT_EQ(file.messages.size(), size_t(messageCount))
      << "messages 1 to " << messageCount << ", then the empty line";
  const size_t counts[] = {7, 5, 5, 6, 10, 10, 5, 3, 4};
  ASSERT_EQ(file.lists.size(), 9u);
  for (size_t n = 0; n < 9; n++)
    EXPECT_EQ(file.lists[n].size() - 1, counts[n]) << "item count of list " << n;
  EXPECT_EQ(file.marker, "END");
  EXPECT_FALSE(file.trailing) << "lines after the end marker";
}

TEST_P(MessageFileTest, MenuBarKeysAreAltAndTheFirstLetter) {
  std::string letters, barText;
  for (const auto &[code, title] : file.bar) {
    ASSERT_FALSE(title.empty());
    char first = char(std::toupper(static_cast<unsigned char>(title[0])));
    EXPECT_NE(altScanCode(first), 0) << title << " does not start with a letter";
    EXPECT_EQ(code, std::to_string(altScanCode(first))) << "key code of " << title;
    EXPECT_EQ(letters.find(first), std::string::npos) << "second title with " << first;
    letters += first;
    barText += " " + title;
  }
  // The cursor position is drawn from column 45 of the bar line on.
  EXPECT_LT(barText.size(), 45u) << barText;
}

TEST_P(MessageFileTest, TopicsAndItemsAreUsable) {
  for (size_t n = 0; n < file.lists.size(); n++) {
    const std::string &topic = file.lists[n][0];
    EXPECT_EQ(topic[0], '#') << "topic of list " << n;
    EXPECT_TRUE(std::none_of(topic.begin(), topic.end(), [](char c) { return std::islower(c); }))
        << topic;
  }
  // Pick lists choose an item by its first letter; a letter that two items
  // share only moves the bar. The colour roles are not a pick list; the
  // Programs menu of the starter TZR.RUN (message 134) is one.
  std::vector<std::vector<std::string>> menus;
  for (size_t n : {0, 1, 2, 3, 4, 6, 7, 8}) menus.push_back(file.lists[n]);
  std::vector<std::string> starter{"message 134"};
  std::stringstream texts(file.msg(134));
  for (std::string item; std::getline(texts, item, ',');) starter.push_back(item);
  EXPECT_EQ(starter.size(), 4u) << file.msg(134);
  menus.push_back(starter);
  for (const auto &menu : menus) {
    std::string seen;
    for (size_t u = 1; u < menu.size(); u++) {
      char c = char(std::toupper(static_cast<unsigned char>(menu[u][0])));
      EXPECT_EQ(seen.find(c), std::string::npos)
          << menu[0] << ": " << menu[u] << " shares its first letter";
      seen += c;
    }
  }
  // A menu item naming its function key ("... F5") shows the key at the right
  // frame, where the other items of that menu show theirs.
  for (size_t n = 0; n < file.lists.size(); n++) {
    size_t widest = 0;
    for (size_t u = 1; u < file.lists[n].size(); u++)
      widest = std::max(widest, file.lists[n][u].size());
    for (size_t u = 1; u < file.lists[n].size(); u++) {
      const std::string &item = file.lists[n][u];
      size_t key = item.rfind(" F");
      bool namesKey = key != std::string::npos && item.size() - key == 3 &&
                      std::isdigit(static_cast<unsigned char>(item.back()));
      if (namesKey) {
        EXPECT_EQ(item.size(), widest) << "list " << n << ": " << item;
      }
    }
  }
  // The colour chooser highlights 15 columns of a role name and draws the
  // samples behind them.
  const std::vector<std::string> &roles = file.lists[5];
  for (size_t u = 1; u < roles.size(); u++) EXPECT_LE(roles[u].size(), 15u) << roles[u];
}

// A text joined from messages ({k}) and fixed pieces, the way its caller joins it.
std::string joined(const MessageFile &f, const std::string &pattern) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); i++) {
    size_t close = pattern.find('}', i);
    if (pattern[i] == '{' && close != std::string::npos) {
      out += f.msg(std::stoi(pattern.substr(i + 1, close - i - 1)));
      i = close;
    } else if (pattern.compare(i, 2, "%P") == 0) {
      out += samplePath;
      i++;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

TEST_P(MessageFileTest, TextsFitTheirBoxes) {
  for (int k = 1; k <= messageCount; k++)
    EXPECT_LE(file.msg(k).size(), textBoxColumns) << "message " << k;
  // Notices and errors, joined as their callers join them.
  const char *boxTexts[] = {"{9}X", "{4}%P", "%P{40}", "%P{61}", "%P{74}", "%P{92}", "%P{121}",
                            "C:\\TZR.CFG: {62}", "C:\\VEXA\\TZR.CFG: {62}", "{24}{72}", "{26}{72}",
                            "%P{72}", "60{73}", "{101}%P", "{110}", "{111}4",
                            // Error texts of the handler, each followed by message 91.
                            "{50}%P{81}{91}", "{85}%P{86}{91}", "{90} 32767{91}", "{79}{91}",
                            "{80}{91}", "{82}{91}", "{83}{91}", "{84}{91}", "{87}{91}", "{88}{91}",
                            "{89}{91}"};
  for (const char *t : boxTexts)
    EXPECT_LE(joined(file, t).size(), textBoxColumns) << joined(file, t);
  // Lines of list windows: questions and information boxes with their longest values.
  const char *listLines[] = {"{6}ABCD{7}C:\\ABCD\\{8}",
                             "%P{20}",
                             "%P{22}",
                             "\"ABCDEFGHIJKLMNOPQRST\"{22}",
                             "%P{38}",
                             "C:\\TZR.BAK{122}",
                             "{97}PC (IBM){98}",
                             "{55}ABCDEFGHIJKLMNOPQRST",
                             "{56}0A0B0C12AB34CD>ABCD",
                             "{57}%P...",
                             "{69}0A0B0C12AB34CD>ABCDE",
                             "{66}ABCD\\LETTER.TXT",
                             "{106}[LETTER].TEXT",
                             "1048576{141}",
                             "{63}",
                             "C:\\VEXA\\TZR.CFG{112}"};
  for (const char *t : listLines) EXPECT_LE(joined(file, t).size(), listColumns) << joined(file, t);
  // Prompts: the text, then a field of maxLength + 1 columns.
  const std::pair<int, size_t> prompts[] = {{15, 30}, {16, 30}, {18, 30}, {19, 30}, {21, 30},
                                            {23, 30}, {37, 30}, {39, 30}, {44, 30}, {77, 30},
                                            {29, 25}, {34, 3},  {58, 20}, {99, 2},  {100, 12}};
  for (const auto &[k, maxLength] : prompts)
    EXPECT_LE(file.msg(k).size() + maxLength + 1, promptColumns) << "prompt " << k;
  // Two-field forms: the longer label, then a field of maxLength + 1 columns.
  const std::array<int, 3> forms[] = {{10, 11, 20}, {31, 32, 25}, {96, 58, 20}};
  for (const auto &[first, second, maxLength] : forms)
    EXPECT_LE(std::max(file.msg(first).size(), file.msg(second).size()) + size_t(maxLength) + 1,
              formColumns)
        << "form " << first << "/" << second;
  // The bar text of the information box without an answer fills 24 columns.
  EXPECT_LE(file.msg(51).size(), 24u);
  // An error text after an external program is written at column 70.
  EXPECT_LE(file.msg(91).size(), 11u);
}

TEST_P(MessageFileTest, PiecesJoinWithTheirBlanks) {
  // Texts that are joined to a path, a name or a number carry the blank at
  // the join themselves.
  struct Piece {
    int k;
    bool blankFirst, blankLast;
  };
  const Piece pieces[] = {
      {4, false, true},   {6, false, true},  {7, true, true},    {20, true, false},
      {22, true, false},  {38, true, false}, {40, true, false},  {50, false, true},
      {61, true, false},  {72, true, false}, {73, true, false},  {74, true, false},
      {81, true, false},  {85, false, true}, {86, true, false},  {91, true, false},
      {92, true, false},  {97, false, true}, {98, true, false},  {101, false, true},
      {106, false, true}, {107, true, true}, {108, true, false}, {109, true, false},
      {112, true, false}, {141, true, false}};
  for (const Piece &p : pieces) {
    const std::string &m = file.msg(p.k);
    ASSERT_FALSE(m.empty()) << "message " << p.k;
    EXPECT_TRUE(!p.blankFirst || m.front() == ' ') << "message " << p.k << ": " << m;
    EXPECT_TRUE(!p.blankLast || m.back() == ' ') << "message " << p.k << ": " << m;
  }
}

TEST_P(MessageFileTest, LabelsLineUpWithTheirValues) {
  // A form is as wide as its first label; a shorter second label would leave
  // unpainted cells, so each pair has one width.
  const std::pair<int, int> formLabels[] = {{10, 11}, {31, 32}, {96, 58}};
  for (const auto &[first, second] : formLabels)
    EXPECT_EQ(file.msg(first).size(), file.msg(second).size())
        << "labels " << first << " and " << second;
  for (int k : {10, 11, 31, 32, 55, 56, 57, 58, 66, 67, 68, 69, 71, 96})
    EXPECT_EQ(file.msg(k).back(), ' ') << "label " << k << " runs into its value";
  EXPECT_EQ(file.msg(55).size(), file.msg(57).size());
  EXPECT_EQ(file.msg(56).size(), file.msg(57).size());
  for (int k : {67, 68, 69, 71}) EXPECT_EQ(file.msg(k).size(), file.msg(66).size()) << k;
}

TEST_P(MessageFileTest, ButtonLabelsSitInsideTheButtonFrames) {
  const std::string &line = file.msg(75);
  ASSERT_LE(line.size(), 18u);
  // The labels are the runs of non-blanks; columns counted from 1.
  std::vector<std::pair<size_t, size_t>> runs;
  for (size_t i = 0; i < line.size(); i++) {
    if (line[i] == ' ') continue;
    size_t end = line.find(' ', i);
    if (end == std::string::npos) end = line.size();
    runs.emplace_back(i + 1, end);
    i = end;
  }
  ASSERT_EQ(runs.size(), 2u) << '"' << line << '"';
  EXPECT_GE(runs[0].first, 2u);
  EXPECT_LE(runs[0].second, 7u);
  EXPECT_GE(runs[1].first, 12u);
  EXPECT_LE(runs[1].second, 17u);
  // Each label starts with a letter that gives its answer (Y or J, N).
  ASSERT_EQ(runs.size(), 2u);
  char yes = char(std::toupper(static_cast<unsigned char>(line[runs[0].first - 1])));
  char no = char(std::toupper(static_cast<unsigned char>(line[runs[1].first - 1])));
  EXPECT_TRUE(yes == 'Y' || yes == 'J') << line;
  EXPECT_EQ(no, 'N') << line;
}

TEST_P(MessageFileTest, TextsTheirCallersDependOn) {
  // The replace counter is written over columns 8 to 11 of the notice.
  const std::string &counter = file.msg(33);
  ASSERT_GE(counter.size(), 11u);
  EXPECT_EQ(counter.substr(7, 4), "    ");
  // Enter on the recipient's initial value opens the address book.
  EXPECT_EQ(file.msg(42).substr(0, 1), "<");
  // The log heading: five fields laid out in 14-column fields.
  std::vector<std::string> fields;
  std::stringstream heading(file.msg(49));
  for (std::string f; std::getline(heading, f, ',');) fields.push_back(f);
  ASSERT_EQ(fields.size(), 5u);
  for (const std::string &f : fields) EXPECT_LE(f.size(), 13u) << f;
  // The reasons that end the last field of a log line: a comma in one would
  // be written as "?" (or read as a sixth field).
  for (int k : {107, 108, 109, 179, 180}) EXPECT_EQ(file.msg(k).find(','), std::string::npos) << k;
}

INSTANTIATE_TEST_SUITE_P(Languages, MessageFileTest, ::testing::ValuesIn(languages));

// The help file: the header line, then sections that start with "#NAME".
struct HelpFile {
  std::string fault;
  std::string header;
  std::vector<std::pair<std::string, std::vector<std::string>>> sections;
};

HelpFile parseHelpFile(const std::string &bytes) {
  HelpFile h;
  std::vector<std::string> lines = dosLines(bytes, h.fault);
  if (!h.fault.empty() || lines.empty()) return h;
  h.header = lines[0];
  for (size_t i = 1; i < lines.size(); i++) {
    if (lines[i].substr(0, 1) == "#")
      h.sections.push_back({lines[i], {}});
    else if (h.sections.empty())
      h.fault = "text before the first section";
    else
      h.sections.back().second.push_back(lines[i]);
  }
  return h;
}

class HelpFileTest : public ::testing::TestWithParam<std::string> {
protected:
  void SetUp() override {
    bytes = readBytes(GetParam() + ".HLP");
    ASSERT_FALSE(bytes.empty()) << GetParam() << ".HLP is missing or empty";
    help = parseHelpFile(bytes);
    ASSERT_EQ(help.fault, "");
    topics = {"#MAIN", "#BOX",     "#INPUT", "#FLIST", "#NUMLIST", "#COM",
              "#PROG", "#CREATED", "#PROT",  "#CHAR",  "#USAGE"};
    MessageFile menus = parseMessageFile(readBytes(GetParam() + ".MSG"));
    for (const auto &list : menus.lists) topics.insert(list[0]);
  }
  std::string bytes;
  HelpFile help;
  std::set<std::string> topics; // every section the program asks for
};

TEST_P(HelpFileTest, HeaderAndEverySectionAskedFor) {
  EXPECT_EQ(encodingFault(bytes), "");
  std::string upper = help.header;
  for (char &c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_NE(upper.find("TARVONIK"), std::string::npos) << help.header;
  std::set<std::string> present;
  for (const auto &[name, text] : help.sections) {
    EXPECT_TRUE(topics.count(name)) << name << " is no topic (a stray line with #?)";
    EXPECT_TRUE(present.insert(name).second) << name << " appears twice";
  }
  for (const std::string &t : topics) EXPECT_TRUE(present.count(t)) << t << " is missing";
}

TEST_P(HelpFileTest, SectionsFitTheHelpWindow) {
  for (const auto &[name, text] : help.sections) {
    EXPECT_FALSE(text.empty()) << name << " is empty";
    EXPECT_LE(text.size(), 99u) << name;
    for (const std::string &line : text) {
      EXPECT_LE(line.size(), maxHelpWidth) << name << ": " << line;
      // An empty line would end the section's list in the viewer.
      EXPECT_FALSE(line.empty()) << "empty line in " << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, HelpFileTest, ::testing::ValuesIn(languages));

TEST(ResourceLanguages, BothLanguagesUseTheSameTopicsAndNumbers) {
  MessageFile english = parseMessageFile(readBytes("TZR-E.MSG"));
  MessageFile german = parseMessageFile(readBytes("TZR-D.MSG"));
  ASSERT_EQ(english.lists.size(), german.lists.size());
  for (size_t n = 0; n < english.lists.size(); n++)
    EXPECT_EQ(english.lists[n][0], german.lists[n][0]) << "topic of list " << n;
  // A number is free in both files or in neither.
  ASSERT_EQ(english.messages.size(), german.messages.size());
  for (int k = 1; k <= int(english.messages.size()); k++)
    EXPECT_EQ(english.msg(k) == "(not used)", german.msg(k) == "(nicht benutzt)")
        << "message " << k << ": \"" << english.msg(k) << "\" / \"" << german.msg(k) << "\"";
}

} // namespace
