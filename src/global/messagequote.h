#ifndef MESSAGEQUOTE_H
#define MESSAGEQUOTE_H

// Outside input (a stored value, a command-line argument, a file name) as
// a message quotes it: in single quotes, cut after MessageQuoteLength
// characters (or fewer where asked) with "..." after the cut, and with every character that could
// act on a terminal or break the line written as an escape: \n, \r, \t,
// \' and \xNN (\uNNNN above 0xff) for the other control characters (C0,
// DEL, C1) and the Unicode line and paragraph separators. A backslash
// stands as it is, so that a Windows path reads as one. A 1 MB value stays
// one short line, and "ESC[2J" cannot clear the user's screen.

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace ZuMessage {

const int MessageQuoteLength = 200;

// nMaxLength: where to cut, for a message that must stay shorter (a line
// of the diagnostic log).
inline QString quoted(const QString &strText, int nMaxLength = MessageQuoteLength)
{
    QString strResult(QLatin1Char('\''));
    const int nLength = strText.size() < nMaxLength ? strText.size() : nMaxLength;
    for (int i = 0; i < nLength; ++i) {
        const ushort c = strText.at(i).unicode();
        switch (c) {
        case '\n': strResult += QLatin1String("\\n"); continue;
        case '\r': strResult += QLatin1String("\\r"); continue;
        case '\t': strResult += QLatin1String("\\t"); continue;
        case '\'': strResult += QLatin1String("\\'"); continue;
        default: break;
        }
        if (c < 0x20 || (c >= 0x7f && c < 0xa0))
            strResult += QString::asprintf("\\x%02x", unsigned(c));
        else if (c == 0x2028 || c == 0x2029)
            strResult += QString::asprintf("\\u%04x", unsigned(c));
        else
            strResult += QChar(c);
    }
    if (strText.size() > nLength)
        strResult += QLatin1String("...");
    return strResult + QLatin1Char('\'');
}

// The same for bytes in the local encoding (an environment variable, a
// name the system handed over).
inline QString quoted(const QByteArray &baLocal8Bit, int nMaxLength = MessageQuoteLength)
{
    return quoted(QString::fromLocal8Bit(baLocal8Bit), nMaxLength);
}

} // namespace ZuMessage

#endif // MESSAGEQUOTE_H
