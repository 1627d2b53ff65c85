// The window's triggers: set in Config and kept in the profile, watched from the next Open Ports
// on: a firing marks its record's row with what happened, says so, runs the user's command
// without a shell and stops the capture when asked.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <fstream>
#include <mutex>
#include <sstream>

#include "CommBits.h"
#include "CommandsFixture.h"
#include "LineSettings.h"
#include "QSettingsProfile.h"

namespace korvane {
namespace {

class Triggers : public Commands {
  protected:
    [[nodiscard]] bool Marked(std::uint64_t record) {
        const std::lock_guard lock(app.Document().documentLock);
        return app.Document().marks.Contains(record);
    }
    [[nodiscard]] std::size_t Records() {
        const std::lock_guard lock(app.Document().documentLock);
        return app.Document().allRecords.size();
    }
};

TEST_F(Triggers, ConfigKeepsTheTriggersAndRefusesAWrongCondition) {
    onConfig = [&](CSettingDlg& dialog) {
        dialog.interactive = false;
        EXPECT_TRUE(dialog.triggersEdit->text().isEmpty());
        EXPECT_TRUE(dialog.notifyBox->isChecked());
        EXPECT_EQ(dialog.stopAfterEdit->text(), "never");
        dialog.triggersEdit->setText("error=parity; errr=framing");
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_TRUE(dialog.lastMessage.startsWith("Triggers: \"errr=framing\": "))
            << dialog.lastMessage.toStdString();
        EXPECT_TRUE(dialog.lastMessage.contains("errr")) << dialog.lastMessage.toStdString();
        dialog.triggersEdit->setText("error=parity; text=\"ERR\" port=2");
        dialog.runEdit->setText("'unclosed");
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_TRUE(dialog.lastMessage.startsWith("Run: ")) << dialog.lastMessage.toStdString();
        dialog.runEdit->setText("/usr/bin/logger -t korvane");
        dialog.notifyBox->setChecked(false);
        dialog.stopAfterEdit->setValue(30);
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    };
    app.OnConfig();
    EXPECT_EQ(profile.entries["Triggers/Conditions"], "error=parity; text=\"ERR\" port=2");
    EXPECT_EQ(profile.entries["Triggers/Notify"], "0");
    EXPECT_EQ(profile.entries["Triggers/Run"], "/usr/bin/logger -t korvane");
    EXPECT_EQ(profile.entries["Triggers/StopAfter"], "30");
    CKorvaneApp next(profile, prompts);
    next.ReadProfile();
    EXPECT_EQ(next.triggerSettings, (TriggerSettings{"error=parity; text=\"ERR\" port=2", false,
                                                     "/usr/bin/logger -t korvane", 30}));
}

// What a user types as conditions (quotes, semicolons) is read back from the real profile as typed.
TEST(TriggerProfile, ConditionsWithQuotesAndSemicolonsComeBackFromTheProfileFile) {
    test::TempDir folder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(folder.path().string()));
    const std::string typed = "text=\"ERR; 1\" port=2; hex=\"01 83\"; silence>5s";
    {
        QSettingsProfile profile;
        profile.WriteString("Triggers", "Conditions", typed);
    }
    const QSettingsProfile again;
    EXPECT_EQ(again.ReadString("Triggers", "Conditions", ""), typed);
}

// A text on COM2 fires: its record's row is marked with what happened, the status line says so,
// the command runs with what happened in its environment (its words as given: no shell), and
// the capture stops a second after the first trigger.
TEST_F(Triggers, AFiringMarksItsRowRunsTheCommandAndStopsTheCapture) {
    const std::filesystem::path told = recordings.path() / "told.txt";
    const std::filesystem::path script = recordings.path() / "tell.sh";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\nprintf '%s|%s|%s\\n' \"$KORVANE_DESCRIPTION\" \"$KORVANE_RECORD\" "
               "\"$1\" >> \""
            << told.string() << "\"\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    app.triggerSettings = {"text=\"ERR\" port=2", false, script.string() + " '$(touch x)'", 1};
    QSignalSpy status(&app, &CKorvaneApp::StatusMessage);
    ASSERT_TRUE(app.OnOpenPorts());
    endpoints[0]->DeliverBytes({'o', 'k'});
    ASSERT_TRUE(WaitFor([&] { return Records() == 1; }));
    endpoints[1]->DeliverBytes({'E', 'R', 'R', '!'});
    ASSERT_TRUE(WaitFor([&] { return Marked(1); }));
    EXPECT_FALSE(Marked(0));
    {
        const std::lock_guard lock(app.Document().documentLock);
        const std::string* text = app.Document().marks.TextOf(1);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(*text, "text \"ERR\" on COM2");
    }
    bool said = false;
    for (const QList<QVariant>& message : status) {
        said |= message.at(0).toString() == "Trigger: text \"ERR\" on COM2 (record 2)";
    }
    EXPECT_TRUE(said);
    ASSERT_TRUE(WaitFor(
        [&] { return std::filesystem::exists(told) && std::filesystem::file_size(told) > 0; }));
    std::ifstream in(told);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "text \"ERR\" on COM2|2|$(touch x)\n");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "x"));
    // A second after it, the capture stops.
    ASSERT_TRUE(WaitFor([&] { return !app.AnyPortOpen(); }));
}

}  // namespace
}  // namespace korvane
