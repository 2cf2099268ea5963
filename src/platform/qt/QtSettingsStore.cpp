// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtSettingsStore.h"

#include <QStandardPaths>
#include <QStringDecoder>

namespace rastelle {

namespace {

// Decodes statelessly, so each call starts fresh; any malformed UTF-8 sequence sets the error
// flag, and the decoded text itself is unused.
bool IsValidUtf8(const std::string& text) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString decoded = decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
  return !decoder.hasError();
}

// Gives back what write stored: a byte array, kept for text that was not UTF-8, as its raw bytes;
// a value read back as a string list, as its items joined by commas; anything else as its text.
std::string ToText(const QVariant& value) {
  if (value.typeId() == QMetaType::QByteArray) return value.toByteArray().toStdString();
  if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(QLatin1Char(',')).toStdString();
  return value.toString().toStdString();
}

}  // namespace

QString QtSettingsStore::FileFor(const std::string& app) {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') +
         QString::fromStdString(app) + QStringLiteral(".ini");
}

QSettings& QtSettingsStore::settingsFor(const std::string& app) {
  // The first call for an application opens its file and keeps the QSettings in files_, which owns
  // it; later calls reuse that object.
  auto& slot = files_[app];
  if (!slot) slot = std::make_unique<QSettings>(FileFor(app), QSettings::IniFormat);
  return *slot;
}

std::string QtSettingsStore::read(const std::string& app, const std::string& section, const std::string& key,
                                  const std::string& defaultValue) {
  QSettings& s = settingsFor(app);
  s.beginGroup(QString::fromStdString(section));
  QVariant value = s.value(QString::fromStdString(key));
  s.endGroup();
  // A key missing from the section gives an invalid QVariant and so the caller's default.
  return value.isValid() ? ToText(value) : defaultValue;
}

void QtSettingsStore::write(const std::string& app, const std::string& section, const std::string& key,
                            const std::string& value) {
  QSettings& s = settingsFor(app);
  s.beginGroup(QString::fromStdString(section));
  // Texts that are not UTF-8 (the encoded sample list) are kept byte for byte.
  if (IsValidUtf8(value))
    s.setValue(QString::fromStdString(key), QString::fromStdString(value));
  else
    s.setValue(QString::fromStdString(key), QByteArray(value.data(), static_cast<qsizetype>(value.size())));
  s.endGroup();
  s.sync();
}

void QtSettingsStore::removeSection(const std::string& app, const std::string& section) {
  QSettings& s = settingsFor(app);
  // Removing the group's name removes every key in that section.
  s.remove(QString::fromStdString(section));
  s.sync();
}

}  // namespace rastelle
