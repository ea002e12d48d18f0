// Text between the program and the world in every language: what the command line writes where
// bytes go (a file, a pipe) is UTF-8 whatever the code page, and the system's texts are read as
// the UTF-8 they are. Under Wine with a German locale (ANSI code page 1252) the Windows build
// runs the same rows, where the code page would turn "é" into other bytes and Cyrillic into "?".
#include <QTest>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "base/console_text.h"

using tarnel::SystemText;
using tarnel::TakesWideText;
using tarnel::WriteText;

namespace {

// Everything in the file, from its start.
QByteArray Contents(std::FILE* f) {
    std::rewind(f);
    QByteArray bytes;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        bytes.append(buf, qsizetype(n));
    return bytes;
}

}  // namespace

class TstConsoleText : public QObject {
    Q_OBJECT

private slots:
    // Rows of text and its UTF-8, spelt out byte by byte so that no encoder of ours makes both.
    void texts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("French") << QStringLiteral(u"Accès refusé")
                                << QByteArray("Acc\xc3\xa8s refus\xc3\xa9");
        QTest::newRow("Cyrillic and CJK")
            << QStringLiteral(u"карта_地図.csv")
            << QByteArray("\xd0\xba\xd0\xb0\xd1\x80\xd1\x82\xd0\xb0_\xe5\x9c\xb0\xe5\x9b\xb3.csv");
        QTest::newRow("beyond 16 bits")
            << QStringLiteral(u"\U0001F4F7 ok") << QByteArray("\xf0\x9f\x93\xb7 ok");
        QTest::newRow("ASCII with line ends") << QStringLiteral("a\nb\n") << QByteArray("a\nb\n");
    }

    // On Windows the rows tell UTF-8 from the code page only where the two differ.
    void codePageIsNotUtf8() {
#ifdef Q_OS_WIN
        QVERIFY2(QString::fromLocal8Bit("Acc\xc3\xa8s") != QStringLiteral(u"Accès"),
                 "the ANSI code page reads UTF-8: run under a locale such as de_DE.UTF-8");
#else
        QSKIP("Linux speaks UTF-8");
#endif
    }

    void writtenAsUtf8WhereBytesGo_data() {
        texts_data();
    }
    void writtenAsUtf8WhereBytesGo() {
        QFETCH(QString, text);
        QFETCH(QByteArray, utf8);
        std::FILE* file = std::tmpfile();  // binary: the bytes as written
        QVERIFY(file);
        QVERIFY(!TakesWideText(file));
        WriteText(file, text);
        WriteText(file, text);  // each write whole and in order
        QCOMPARE(Contents(file), utf8 + utf8);
        std::fclose(file);
    }

    void systemTextsReadAsUtf8_data() {
        texts_data();
    }
    void systemTextsReadAsUtf8() {
        QFETCH(QString, text);
        QFETCH(QByteArray, utf8);
        QCOMPARE(SystemText(utf8.toStdString()), text);
        QCOMPARE(SystemText(std::runtime_error(utf8.toStdString())), text);
    }
};

QTEST_GUILESS_MAIN(TstConsoleText)
#include "tst_console_text.moc"
