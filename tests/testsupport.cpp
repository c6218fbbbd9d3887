#include "testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        QFAIL(qPrintable(QStringLiteral("cannot write %1: %2").arg(path, file.errorString())));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QStringList tabTitles(const QTabWidget *tabs)
{
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    return titles;
}

ScopedRegistry::ScopedRegistry(const QString &path, const QByteArray &ini)
    : m_previous(qgetenv("VELMORA_REGISTRY"))
    , m_hadPrevious(qEnvironmentVariableIsSet("VELMORA_REGISTRY"))
{
    writeFile(path, ini);
    qputenv("VELMORA_REGISTRY", QFile::encodeName(path));
}

ScopedRegistry::~ScopedRegistry()
{
    if (m_hadPrevious)
        qputenv("VELMORA_REGISTRY", m_previous);
    else
        qunsetenv("VELMORA_REGISTRY");
}

DialogAnswerer::DialogAnswerer(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    connect(m_timer, &QTimer::timeout, this, &DialogAnswerer::poll);
    m_timer->start(10);
}

void DialogAnswerer::queueAnswer(const QString &text)
{
    m_answers.append(text.isNull() ? QLatin1String("") : text);
}

void DialogAnswerer::queueCancel()
{
    m_answers.append(QString());
}

void DialogAnswerer::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        seen.append({QStringLiteral("warning"), box->windowTitle(), box->text(), QString()});
        box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
    } else if (auto *input = qobject_cast<QInputDialog *>(modal)) {
        seen.append({QStringLiteral("input"), input->windowTitle(), input->textValue(), input->labelText()});
        const QString answer = m_answers.isEmpty() ? QString() : m_answers.takeFirst();
        if (answer.isNull()) {
            input->reject();
        } else {
            input->setTextValue(answer);
            input->accept();
        }
    }
}
