// The wizard's flow as a program: its lines on standard output, its failures and its status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/AppTestSupport.h"

namespace {

using apptest::AppTest;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class WizardFlowToolTest : public AppTest {
 protected:
  // Runs the tool with its settings in the test's folder; standard output is returned.
  std::string Run(const std::string& arguments, int& status) {
    const char* dir = std::getenv("VELQUIN_TOOLS_DIR");
    const std::string tool = std::string(dir ? dir : VELQUIN_TOOLS_DIR) + "/wizard_flow_tool";
    const std::string command = "VELQUIN_CONFIG_DIR='" + folder.File("config") + "' '" + tool + "' " + arguments +
                                " 2>'" + folder.File("stderr") + "'";
    std::string out = testsupport::RunCommand(command, &status);
    return out;
  }
  std::string Errors() { return testsupport::ReadFileBytes(folder.File("stderr")); }
};

struct BadArguments {
  const char* name;
  const char* arguments;
  const char* message;
};

class WizardFlowToolArguments : public WizardFlowToolTest, public testing::WithParamInterface<BadArguments> {};

TEST_P(WizardFlowToolArguments, EndWithStatusFiveAndOneLineSaying) {
  int status = 0;
  const std::vector<std::string> lines = Lines(Run(GetParam().arguments, status));
  EXPECT_EQ(status, 5);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("result 5 seconds ", 0), 0u) << lines[0];
  EXPECT_NE(Errors().find(GetParam().message), std::string::npos) << Errors();
}

INSTANTIATE_TEST_SUITE_P(Table, WizardFlowToolArguments,
                         testing::Values(BadArguments{"NoPhotos", "--out x.jpg", "no photos given"},
                                         BadArguments{"NoOutput", "a.jpg", "no --out file given"},
                                         BadArguments{"OutputKind", "--out x.png a.jpg", "must end in .jpg"},
                                         BadArguments{"Type", "--type ring --out x.jpg a.jpg", "unknown project type"},
                                         BadArguments{"Width", "--width 0 --out x.jpg a.jpg", "bad width"},
                                         BadArguments{"Columns", "--columns x --out x.jpg a.jpg", "bad columns"},
                                         BadArguments{"FiveInNoRectangle",
                                                      "--type multirow --out x.jpg a.jpg b.jpg c.jpg d.jpg e.jpg",
                                                      "do not fit in a grid"},
                                         BadArguments{"TooManyRows", "--type document --columns 1 --out x.jpg a b c d",
                                                      "do not fit in a grid"}),
                         [](const testing::TestParamInfo<BadArguments>& info) { return std::string(info.param.name); });

TEST_F(WizardFlowToolTest, DamagedPhotographStopsAfterLoadingAndWritesNothing) {
  const std::string good = Photo("good.ppm", 64, 48);
  const std::string damaged = folder.Write("damaged.jpg", "\xff\xd8\xff\xe0 not much of a picture");
  const std::string out = folder.File("panorama.jpg");
  int status = 0;
  const std::vector<std::string> lines = Lines(Run("--out '" + out + "' '" + good + "' '" + damaged + "'", status));
  EXPECT_EQ(status, 3);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("stage load seconds ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("result 3 seconds ", 0), 0u) << lines[1];
  EXPECT_NE(Errors().find("wizard_flow_tool: An error occured while loading image file damaged.jpg"),
            std::string::npos)
      << Errors();
  EXPECT_TRUE(testsupport::ReadFileBytes(out).empty());
}

}  // namespace
