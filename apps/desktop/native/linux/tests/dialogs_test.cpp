/*
 * Opens real QFileDialog windows through FileDialogs and checks the folder they start in, with
 * HOME and XDG_CONFIG_HOME pointed at a temporary folder. The dialogs answer through callbacks, so
 * a test starts one, turns the event loop until it is visible, reads its folder, rejects it and
 * turns the loop again until the callback has run. The last test opens no dialog and looks up
 * Korean translations of Qt's own texts.
 */
#include "linux/dialogs.hpp"

#include "qt_app.hpp"

#include <QDir>
#include <QFileDialog>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qz::desktop::platform::qt {
namespace {

using testing::gui_app;
using testing::spin_until;

// A home of its own, with a downloads folder where the desktop's folder settings put it
// by default.
class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        gui_app();
        ASSERT_TRUE(home_.isValid());
        saved_home_ = qgetenv("HOME");
        saved_config_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home_.path() + "/config").toUtf8());
        // The folder has to exist: canonicalPath answers an empty string for a missing one.
        ASSERT_TRUE(QDir(home_.path()).mkpath("Downloads"));
    }
    void TearDown() override {
        // A test that stopped early may leave its dialog open, where a later shown() would find
        // it.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<QFileDialog*>(w)) {
                d->reject();
            }
        }
        qputenv("HOME", saved_home_);
        qputenv("XDG_CONFIG_HOME", saved_config_);
    }
    // Returns null when no dialog is visible by spin_until's deadline of 20 s. With several
    // visible the last in the list wins, so a test closes one before it opens the next.
    static QFileDialog* shown() {
        QFileDialog* found = nullptr;
        spin_until([&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* d = qobject_cast<QFileDialog*>(w); d != nullptr && d->isVisible()) {
                    found = d;
                }
            }
            return found != nullptr;
        });
        return found;
    }

    QTemporaryDir home_;
    QByteArray saved_home_, saved_config_;
    FileDialogs dialogs_{[](std::string_view) { return nullptr; }};
};

TEST_F(Dialogs, SavingStartsInTheDownloadsFolderUnlessTheNameIsAPath) {
    // Both sides of the comparison are canonical, as the temporary folder may be reached through a
    // symbolic link.
    const QString downloads = QDir(home_.path() + "/Downloads").canonicalPath();
    const QString other = QDir(home_.path()).canonicalPath();
    struct Case {
        std::string name;
        QString folder;
    };
    for (const Case& c : {Case{"조직도.csv", downloads}, Case{(other + "/내보내기.csv").toStdString(), other}}) {
        std::optional<std::filesystem::path> answer;
        bool answered = false;
        dialogs_.save_file(
            "", "저장", c.name, {{"CSV", {"csv"}}},
            [&](std::optional<std::filesystem::path> p) { answer = std::move(p), answered = true; },
            [](std::string) {});
        QFileDialog* d = shown();
        ASSERT_NE(d, nullptr) << c.name;
        EXPECT_EQ(QDir(d->directory()).canonicalPath(), c.folder) << c.name;
        d->reject();
        // The callback writes into this loop body's variables, so it must have run before they go
        // out of scope.
        ASSERT_TRUE(spin_until([&] { return answered; }));
        EXPECT_FALSE(answer.has_value());
    }
}

TEST_F(Dialogs, OpeningStartsAtHome) {
    bool answered = false;
    dialogs_.pick_files("", "파일 선택", true, [&](auto) { answered = true; });
    QFileDialog* d = shown();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(QDir(d->directory()).canonicalPath(), QDir(home_.path()).canonicalPath());
    d->reject();
    EXPECT_TRUE(spin_until([&] { return answered; }));
}

TEST_F(Dialogs, QtsOwnTextsComeInKorean) {
    // Copies the process-wide default before it is replaced, for the last line to put back.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
    ASSERT_TRUE(load_dialog_texts(gui_app())) << "qt6-translations-l10n is not installed";
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Open"), QString::fromUtf8("열기"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8("취소"));
    QLocale::setDefault(before);
}

} // namespace
} // namespace qz::desktop::platform::qt
