#include "plugin/ParameterLayout.h"
#include "plugin/ZTStripProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iomanip>
#include <map>
#include <sstream>

// README.md's parameter table is written from the parameters themselves: any
// change of ID, name, range or default must be carried into it. When they
// differ, the failure prints the table as it should read.
namespace
{
const char* const tableHeader[] { "ID", "Name", "Range", "Unit", "Default" };

// The parameters carry no unit label; the table names the unit of each float.
const std::map<std::string, std::string> units {
    { "inGain", "dB" }, { "lineGain", "dB" }, { "hpfHz", "Hz" }, { "lpfHz", "Hz" },
    { "gateThr", "dB" }, { "gateRange", "dB" }, { "gateRel", "ms" }, { "gateHyst", "dB" },
    { "compThr", "dB" }, { "compRatio", ":1" }, { "compRel", "ms" }, { "compMkp", "dB" },
    { "loFreq", "Hz" }, { "loGain", "dB" }, { "m1Freq", "Hz" }, { "m1Gain", "dB" }, { "m1Q", "" },
    { "m2Freq", "Hz" }, { "m2Gain", "dB" }, { "m2Q", "" }, { "hiFreq", "Hz" }, { "hiGain", "dB" },
    { "fader", "dB" }, { "outTrim", "dB" }, { "grComp", "" }, { "grGate", "" }
};

std::string number (double v)
{
    std::ostringstream text;
    text << std::setprecision (6) << v;
    return text.str();
}

using Row = std::vector<std::string>;

Row rowFor (juce::AudioProcessorParameter& p)
{
    const auto id = dynamic_cast<juce::AudioProcessorParameterWithID&> (p).getParameterID().toStdString();
    const auto name = p.getName (100).toStdString();
    if (auto* b = dynamic_cast<juce::AudioParameterBool*> (&p))
        return { "`" + id + "`", name, "0 off, 1 on", "", b->get() ? "1 (on)" : "0 (off)" };
    if (auto* c = dynamic_cast<juce::AudioParameterChoice*> (&p))
    {
        std::string items;
        for (int i = 0; i < c->choices.size(); ++i)
            items += (i > 0 ? ", " : "") + std::to_string (i) + " " + c->choices[i].toStdString();
        return { "`" + id + "`", name, items, "", std::to_string (c->getIndex()) + " (" + c->getCurrentChoiceName().toStdString() + ")" };
    }
    auto& f = dynamic_cast<juce::AudioParameterFloat&> (p);
    const auto& range = f.getNormalisableRange();
    const auto unit = units.find (id);
    return { "`" + id + "`", name, number (range.start) + " to " + number (range.end) + (f.isAutomatable() ? "" : " (read-only)"),
             unit == units.end() ? "?" : unit->second, number (f.get()) };
}

// Rows padded to their columns' widths, so the raw file reads as a table too.
std::vector<std::string> formatTable (const std::vector<Row>& rows)
{
    std::vector<size_t> widths;
    for (const auto* h : tableHeader)
        widths.push_back (std::string (h).size());
    for (const auto& row : rows)
        for (size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max (widths[c], row[c].size());

    const auto line = [&] (const Row& cells)
    {
        std::string text = "|";
        for (size_t c = 0; c < cells.size(); ++c)
            text += " " + cells[c] + std::string (widths[c] - cells[c].size(), ' ') + " |";
        return text;
    };
    std::vector<std::string> lines { line (Row (std::begin (tableHeader), std::end (tableHeader))) };
    Row rule;
    for (auto w : widths)
        rule.push_back (std::string (w, '-'));
    lines.push_back (line (rule));
    for (const auto& row : rows)
        lines.push_back (line (row));
    return lines;
}

// The table in the README: the lines from its header row to the first line
// that is not a table row.
std::vector<std::string> readmeTable (const juce::File& readme)
{
    juce::StringArray lines;
    readme.readLines (lines);
    std::vector<std::string> table;
    for (const auto& line : lines)
    {
        const auto text = line.toStdString();
        if (table.empty() ? text.rfind ("| ID ", 0) == 0 && text.find ("| Default") != std::string::npos
                          : text.rfind ("|", 0) == 0)
            table.push_back (text);
        else if (! table.empty())
            break;
    }
    return table;
}
} // namespace

TEST (ParameterTable, ReadmeListsEveryParameterAsTheLayoutMakesIt)
{
    const char* sourceDir = std::getenv ("ZT_SOURCE_DIR");
    ASSERT_NE (sourceDir, nullptr) << "ZT_SOURCE_DIR names the checkout (set by CTest)";
    const auto readme = juce::File (juce::String::fromUTF8 (sourceDir)).getChildFile ("README.md");
    ASSERT_TRUE (readme.existsAsFile()) << readme.getFullPathName();

    // A fresh instance, with no startup default in the test's home, holds every
    // default exactly in parameter units.
    ZTStripProcessor processor;
    std::vector<Row> rows;
    for (auto* p : processor.getParameters())
        rows.push_back (rowFor (*p));
    ASSERT_EQ (rows.size(), (size_t) ztparams::numParameters);

    const auto expected = formatTable (rows);
    std::string wanted;
    for (const auto& line : expected)
        wanted += line + "\n";
    EXPECT_EQ (readmeTable (readme), expected) << "README.md's parameter table should read:\n" << wanted;
}
