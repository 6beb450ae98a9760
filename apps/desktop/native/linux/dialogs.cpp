/*
 * Opens file dialogs without blocking and turns their signals into one call of the caller's
 * callback. Both kinds start from the same helper, which ties the dialog to its window and lets it
 * delete itself. The callback sits in a shared holder that the accept and reject handlers both
 * capture, so whichever fires first empties it. A cancelled dialog answers with nullopt.
 */
#include "linux/dialogs.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTranslator>
#include <memory>

namespace qz::desktop::platform::qt {

namespace {

QFileDialog* make_dialog(QWidget* parent, const std::string& title) {
    auto* dialog = new QFileDialog(parent, QString::fromStdString(title));
    // The dialog frees itself once closed, so nobody keeps the pointer or deletes it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Without a parent there is no window to be modal to, so the dialog blocks the whole
    // application instead.
    dialog->setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    return dialog;
}

// Where a user expects a dialog to start: saving in the downloads folder, opening at home.
QString start_folder(QStandardPaths::StandardLocation where) {
    const QString folder = QStandardPaths::writableLocation(where);
    return folder.isEmpty() || !QDir(folder).exists() ? QDir::homePath() : folder;
}

QString filter_text(const FileFilter& f) {
    QStringList patterns;
    for (const auto& ext : f.extensions) {
        patterns << "*." + QString::fromStdString(ext);
    }
    return QString::fromStdString(f.name) + " (" + patterns.join(' ') + ")";
}

} // namespace

bool load_dialog_texts(QCoreApplication& app) {
    // The application owns the translator, which has to stay alive for as long as it is installed.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(), QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

void FileDialogs::pick_files(std::string_view window, std::string title, bool multiple,
                             Picked done) {
    QFileDialog* dialog = make_dialog(window_(window), title);
    dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setDirectory(start_folder(QStandardPaths::HomeLocation));
    // Either signal ends the dialog; the shared callback answers exactly once.
    auto answer = std::make_shared<Picked>(std::move(done));
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog,
                     [answer](const QStringList& files) {
                         std::vector<std::string> out;
                         for (const QString& f : files) {
                             out.push_back(f.toStdString());
                         }
                         if (*answer) {
                             // exchange empties the holder before the call runs, so a signal
                             // arriving during or after it finds nothing to call.
                             std::exchange(*answer, nullptr)(std::move(out));
                         }
                     });
    QObject::connect(dialog, &QFileDialog::rejected, dialog, [answer] {
        if (*answer) {
            std::exchange(*answer, nullptr)(std::nullopt);
        }
    });
    dialog->open();
}

void FileDialogs::save_file(
    std::string_view window, std::string title, std::string default_name,
    std::vector<FileFilter> filters, Saved done,
    std::function<void(std::string)> /*failed: a widget dialog always shows*/) {
    QFileDialog* dialog = make_dialog(window_(window), title);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // A bare name is offered in the downloads folder; a path names its own folder.
    const QString name = QString::fromStdString(default_name);
    // "report.pdf" is relative and gets the downloads folder; "/tmp/report.pdf" skips this and
    // selectFile takes the folder from the path.
    if (QDir::isRelativePath(name)) {
        dialog->setDirectory(start_folder(QStandardPaths::DownloadLocation));
    }
    dialog->selectFile(name);
    QStringList names;
    for (const auto& f : filters) {
        names << filter_text(f);
    }
    // With no filters the dialog keeps its default and shows every file.
    if (!names.isEmpty()) {
        dialog->setNameFilters(names);
    }
    auto answer = std::make_shared<Saved>(std::move(done));
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [answer](const QString& file) {
        if (*answer) {
            std::exchange(*answer, nullptr)(std::filesystem::path(file.toStdString()));
        }
    });
    QObject::connect(dialog, &QFileDialog::rejected, dialog, [answer] {
        if (*answer) {
            std::exchange(*answer, nullptr)(std::nullopt);
        }
    });
    dialog->open();
}

} // namespace qz::desktop::platform::qt
