#ifndef ZULOG_H
#define ZULOG_H

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <type_traits>

// Failure reports of the component: two lines (a header naming the
// reporting site, its time and the last system error code, then the
// message) appended to a small log in the user's temporary folder, named
// after the component's own file with ".1.log" appended. Once the log holds
// 8192 bytes it becomes the copy (".2.log", replacing the previous copy) and
// the next line starts a new log, so the two files stay small.
// Reporting never fails the caller: the writer drops its own failures.

namespace ZuDiagnostics {

// Writes the two lines of one failure report. nErrorCode must have been
// taken before anything else at the failure site; pszPrettyFunction is the
// compiler's decorated name, from which "Class::Function" is made. The
// message is written as it stands (it is no format). errno (and on Windows
// the last error code) is left as it was at the call.
void reportFailure(unsigned long nErrorCode, const char *pszFile, int nLine,
                   const char *pszPrettyFunction, const char *pszMessage);
void reportFailure(unsigned long nErrorCode, const char *pszFile, int nLine,
                   const char *pszPrettyFunction, const QString &strMessage);

// The two lines of a failure report, each ended by "\n": the header made
// with "%s(%d): in %s : %s %08x" from the file, the line, the qualified
// function name, the time as "yyyy/MM/dd hh:mm:ss" and the error code, then
// the message. Each line carries at most 1023 bytes before its line feed.
QByteArray formatReport(const char *pszFile, int nLine, const char *pszPrettyFunction,
                        const QDateTime &dateTime, unsigned long nErrorCode,
                        const char *pszMessage);

// "Class::Function" out of a compiler's function-name text, whatever the
// compiler puts around it (return type, parameters, qualifiers).
QByteArray qualifiedFunctionName(const char *pszPrettyFunction);

// The calling thread's last system error code, as the platform layer gives
// it, for LOG_FAILURE: the layers above the log do not see the platform
// layer itself.
unsigned long lastErrorCode();

// Formats one line like WriteLogLine, without the compiler's check that the
// format is a literal; for the QString form of WriteLogLine.
void writeFormattedLine(const char *pszFormat, ...);

// Keeps the calling thread's error state (errno, and on Windows the last
// error code) from its making and puts it back when it goes, so that a
// report leaves the caller's error code as it found it, whatever the calls
// made meanwhile set it to.
class ErrorStateKeeper
{
public:
    ErrorStateKeeper();
    ~ErrorStateKeeper();

private:
    ErrorStateKeeper(const ErrorStateKeeper &);
    ErrorStateKeeper &operator=(const ErrorStateKeeper &);
    int m_nErrno;
    unsigned long m_nSystemError;
};

// Values that can travel through a C variable argument list.
template <typename T>
struct IsPrintfArgument
{
    enum { value = std::is_arithmetic<T>::value || std::is_pointer<T>::value
                   || std::is_enum<T>::value };
};

} // namespace ZuDiagnostics

#if defined(__GNUC__) || defined(__clang__)
#  define ZU_FUNCTION_TEXT __PRETTY_FUNCTION__
#else
#  define ZU_FUNCTION_TEXT __FUNCTION__
#endif

// The last error code is taken in a statement of its own, before the
// message expression or anything else can change it; the error state the
// caller had then is put back when the report is written, so that the
// caller and its next report find the code as it was.
#define LOG_FAILURE(message) \
    do { \
        const unsigned long zuLogFailureErrorCode = ZuDiagnostics::lastErrorCode(); \
        const ZuDiagnostics::ErrorStateKeeper zuLogFailureErrorState; \
        ZuDiagnostics::reportFailure(zuLogFailureErrorCode, __FILE__, __LINE__, \
                                     ZU_FUNCTION_TEXT, message); \
    } while (0)

// Formats one line printf-style (at most 1023 bytes; the rest is cut off)
// and appends it, with a line feed, to the log. errno (and on Windows the
// last error code) is left as the caller had it.
void WriteLogLine(const char *pszFormat, ...)
#if defined(__GNUC__) || defined(__clang__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// The same with a QString format, converted to the local 8-bit encoding.
// Only numbers, enumerations and pointers can follow: pass a QString value
// as its toLocal8Bit().constData().
template <typename Format, typename... Values>
typename std::enable_if<std::is_same<Format, QString>::value>::type
WriteLogLine(const Format &strFormat, Values... values)
{
    static_assert((ZuDiagnostics::IsPrintfArgument<Values>::value && ...),
                  "WriteLogLine takes numbers, enumerations and pointers after its format");
    const ZuDiagnostics::ErrorStateKeeper keeper;
    try {
        const QByteArray baFormat = strFormat.toLocal8Bit();
        ZuDiagnostics::writeFormattedLine(baFormat.constData(), values...);
    } catch (...) {
    }
}

// The component's full file path; leaves strPath unchanged when unknown.
void GetModuleFilePath(QString &strPath);

#endif // ZULOG_H
