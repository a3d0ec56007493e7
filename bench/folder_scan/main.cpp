// Times the picture-folder scan: a fresh catalogue, a picture folder of tiny files named like
// real singers (Chinese and Latin names), the scan alone, the whole scan button of the singer
// window (scan, grid reload, count), and a second scan that finds every name taken.
#include "admin/admin_context.h"
#include "admin/picture_scan.h"
#include "admin/singer_form.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// Makes up to `count` distinct names from the fixed lists below, the same on every run. The loop
// gives up after count * 10 tries, so a count beyond the available combinations yields a shorter
// list.
QStringList singerNames(int count) {
    const QString surnames = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤");
    const QString given = QStringLiteral("伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰萍红鹏建国文辉力飞宇晨欣怡佳琪梦雪婷浩然子轩思雨嘉俊博涵依诺一鸣天佑若曦紫萱心悦语嫣");
    const QStringList first{"Adele", "Bruno", "Celine", "David", "Elton", "Freddie", "Grace", "Harry", "Ivy", "Jack",
                            "Katy", "Leo", "Mariah", "Nina", "Oscar", "Paul", "Queen", "Rita", "Sting", "Taylor",
                            "Usher", "Vera", "Whitney", "Xavier", "Yoko", "Zara"};
    const QStringList last{"Smith", "Jones", "Brown", "Taylor", "Wilson", "Evans", "Thomas", "Roberts", "Walker",
                           "Wright", "Green", "Hall", "Wood", "Clarke", "Lewis", "Young", "King", "Hill", "Scott",
                           "Moore", "Lee", "Martin", "Allen", "Ward", "Baker", "Turner", "Carter", "Parker"};
    QSet<QString> seen;
    QStringList names;
    // Seven in ten Chinese (surname + one or two given characters), the rest Latin
    // ("First Last" or "First M Last": a dot would end the name); each kind counts through
    // its own combinations.
    int chinese = 0;
    int latin = 0;
    for (int i = 0; names.size() < count && i < count * 10; ++i) {
        QString name;
        if (i % 10 < 7) {
            const int k = chinese++;
            // Chinese name k takes surname k mod S and given character (k / S) mod G. For example,
            // k = S + 2 gives the third surname with the second given character.
            name = QString(surnames.at(k % surnames.size())) + given.at((k / surnames.size()) % given.size());
            // Once k reaches S * G, every surname and given pair has been used, and a second given
            // character is appended, cycling through the given list.
            const int second = k / (surnames.size() * given.size());
            if (second > 0)
                name += given.at((second - 1) % given.size());
        } else {
            const int k = latin++;
            // Latin name k takes first name k mod 26 and surname (k / 26) mod 28, and each block
            // of 728 names adds a middle initial A to Z in turn, where 0 means none. For example,
            // k = 728 gives "Adele A Smith".
            const int initial = (k / int(first.size() * last.size())) % 27;
            name = first.at(k % first.size()) + QLatin1Char(' ');
            if (initial > 0)
                name += QChar(u'A' + initial - 1) + QStringLiteral(" ");
            name += last.at((k / first.size()) % last.size());
        }
        // Repeats are dropped, and the first occurrence keeps its place in the order.
        if (!seen.contains(name)) {
            seen.insert(name);
            names.append(name);
        }
    }
    return names;
}

} // namespace

int main(int argc, char *argv[]) {
    // Both variables are set before QApplication is built, since Qt picks its platform plugin when
    // the application is constructed; a platform the caller chose is left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SONGBOOTH_AUDIO", "null");
    QApplication app(argc, argv);
    // The first argument is the number of pictures, 10000 by default.
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    QTextStream out(stdout);

    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("data/pic"));
    QFile ini(dir.filePath(QStringLiteral("setup.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return 1;
    // setup.ini holds one line, the absolute data folder.
    ini.write((dir.path() + QStringLiteral("/data\n")).toUtf8());
    ini.close();
    const QStringList names = singerNames(count);
    for (int i = 0; i < names.size(); ++i) {
        // One name in five gets an upper-case .JPG, so the scan meets both spellings of the
        // extension.
        QFile picture(dir.filePath(QStringLiteral("data/pic/") + names[i] + (i % 5 ? QStringLiteral(".jpg") : QStringLiteral(".JPG"))));
        if (!picture.open(QIODevice::WriteOnly))
            return 1;
        // The four bytes are only the JPEG start and end markers, so each file is tiny and writing
        // them costs little next to the scan.
        picture.write("\xff\xd8\xff\xd9");
    }

    // Each round deletes ktv.db and builds a fresh catalogue, so neither round sees the other's
    // singers. It returns the first and second scan times, or -1 for both when setup fails.
    auto run = [&](bool wholeButton) -> std::pair<qint64, qint64> {
        QFile::remove(dir.filePath(QStringLiteral("ktv.db")));
        QTextStream err(stderr);
        if (admin::createCatalogueCommand(dir.path(), err) != 0)
            return {-1, -1};
        admin::RecordingNotifier notifier;
        admin::FixedFileChooser files;
        auto context = admin::startAdmin(dir.path(), notifier, files);
        if (!context)
            return {-1, -1};
        QElapsedTimer first;
        qint64 firstMs = 0;
        qint64 secondMs = 0;
        // The whole-button round times two presses of the singer window's add button. The other
        // round times PictureScan directly.
        if (wholeButton) {
            admin::SingerForm form(*context);
            first.start();
            form.Command_autoadd_Click();
            firstMs = first.elapsed();
            first.restart();
            form.Command_autoadd_Click();
            secondMs = first.elapsed();
        } else {
            admin::PictureScan scan(context->catalogue, context->pinyin);
            first.start();
            // The first run passes a progress callback that answers true on every call; the second
            // run uses the default argument.
            const auto outcome = scan.run(context->state.pictureFolder(), [](int, int) { return true; });
            firstMs = first.elapsed();
            // A count of added names that differs from the generated list is printed, and the
            // timing still goes on.
            if (outcome.added != names.size())
                out << "added " << outcome.added << " of " << names.size() << Qt::endl;
            first.restart();
            scan.run(context->state.pictureFolder());
            secondMs = first.elapsed();
        }
        return {firstMs, secondMs};
    };

    // Latin names are counted as those starting with an ASCII letter.
    out << "pictures: " << names.size() << " (" << names.filter(QRegularExpression(QStringLiteral("^[A-Za-z]"))).size()
        << " Latin names)\n";
    out << "what                               first scan ms   second scan ms   goal ms   first/goal\n";
    for (bool whole : {false, true}) {
        const auto [firstMs, secondMs] = run(whole);
        // Columns are padded to fixed widths, with the first left-aligned. The goal is 5000 ms, so
        // first/goal above 1.000 means the first scan missed it.
        out << QStringLiteral("%1%2%3%4%5\n")
                   .arg(whole ? QStringLiteral("scan button (scan, grid, count)") : QStringLiteral("scan alone"), -35)
                   .arg(firstMs, 14)
                   .arg(secondMs, 17)
                   .arg(5000, 10)
                   .arg(QString::number(double(firstMs) / 5000.0, 'f', 3), 13);
    }
    return 0;
}
