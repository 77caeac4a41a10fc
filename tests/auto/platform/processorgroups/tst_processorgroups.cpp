// The Windows processor group functions, on any system: recorded and built
// group buffers, a stand-in for the per-group times query, and the
// process's group affinities. The same cases run under wine in
// tests/auto/windows/win32.

#include "processorgroupcases.h"

#include <QtTest/QtTest>

using ProcessorGroupCases::Case;

namespace {

void addCaseRows(const std::vector<Case> &vecCases)
{
    QTest::addColumn<int>("caseIndex");
    for (std::size_t i = 0; i < vecCases.size(); ++i)
        QTest::newRow(vecCases[i].strName.c_str()) << int(i);
}

void runCase(const std::vector<Case> &vecCases)
{
    QFETCH(int, caseIndex);
    std::string strDetail;
    const bool bPassed = vecCases[std::size_t(caseIndex)].run(strDetail);
    QVERIFY2(bPassed, strDetail.c_str());
}

const std::vector<Case> &layoutCases()
{
    static const std::vector<Case> s_vecCases = ProcessorGroupCases::layoutCases();
    return s_vecCases;
}

const std::vector<Case> &queryCases()
{
    static const std::vector<Case> s_vecCases = ProcessorGroupCases::queryCases();
    return s_vecCases;
}

const std::vector<Case> &availabilityCases()
{
    static const std::vector<Case> s_vecCases = ProcessorGroupCases::availabilityCases();
    return s_vecCases;
}

} // namespace

class TestProcessorGroups : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layout_data() { addCaseRows(layoutCases()); }
    void layout() { runCase(layoutCases()); }
    void queryEveryGroup_data() { addCaseRows(queryCases()); }
    void queryEveryGroup() { runCase(queryCases()); }
    void availability_data() { addCaseRows(availabilityCases()); }
    void availability() { runCase(availabilityCases()); }
};

QTEST_GUILESS_MAIN(TestProcessorGroups)

#include "tst_processorgroups.moc"
