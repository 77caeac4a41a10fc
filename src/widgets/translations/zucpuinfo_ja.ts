<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en">
<context>
    <name>ZuCpuInfoWidget</name>
    <message>
        <source>CPU %1</source>
        <extracomment>Accessible name of a load meter; %1 is its processor&apos;s index, counted from 0.
----------
First line of a meter&apos;s tooltip while it shows more than its load; %1 as in &quot;CPU %1&quot;.</extracomment>
        <translation>CPU %1</translation>
    </message>
    <message>
        <source>Enabled</source>
        <extracomment>Accessible description of a load meter that has no load figure yet.</extracomment>
        <translation>有効</translation>
    </message>
    <message>
        <source>Disabled</source>
        <extracomment>Accessible description of a load meter that has no load figure yet.</extracomment>
        <translation>無効</translation>
    </message>
    <message>
        <source>Load %1%, enabled</source>
        <extracomment>Accessible description of a load meter; %1 is its processor&apos;s newest load in percent.</extracomment>
        <translation>負荷 %1%、有効</translation>
    </message>
    <message>
        <source>Load %1%, disabled</source>
        <extracomment>Accessible description of a load meter; %1 is its processor&apos;s newest load in percent.</extracomment>
        <translation>負荷 %1%、無効</translation>
    </message>
    <message>
        <source>Disable CPU</source>
        <translation>CPU を無効にする</translation>
    </message>
    <message>
        <source>Enable CPU</source>
        <translation>CPU を有効にする</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <extracomment>Accessible description of a load meter: %1 its load and look as above, %2 its processor&apos;s place (&quot;core 3, thread 1, node 0&quot;).
----------
A meter&apos;s tooltip on a big.LITTLE machine: %1 its name (&quot;CPU 3&quot;), %2 its capacity group (&quot;big core&quot;).</extracomment>
        <translation>%1、%2</translation>
    </message>
    <message>
        <source>CPU %1 is offline</source>
        <extracomment>Tooltip and accessible description of a meter whose processor the system has taken offline; %1 as in &quot;CPU %1&quot;.</extracomment>
        <translation>CPU %1 はオフラインです</translation>
    </message>
    <message>
        <source>CPU %1 is not available to this application</source>
        <extracomment>Tooltip and accessible description of a meter whose processor this application may not run on (its affinity, a container); %1 as in &quot;CPU %1&quot;.</extracomment>
        <translation>CPU %1 はこのアプリケーションでは使用できません</translation>
    </message>
    <message>
        <source>%1; %2</source>
        <extracomment>Accessible description of a load meter that shows its time split: %1 as above, %2 the split (&quot;user 40%, system 10%, idle 50%&quot;).</extracomment>
        <translation>%1; %2</translation>
    </message>
    <message>
        <source>user</source>
        <extracomment>A kind of processor time in a meter&apos;s time split.</extracomment>
        <translation>ユーザー</translation>
    </message>
    <message>
        <source>nice</source>
        <extracomment>A kind of processor time: user mode at a lowered priority.</extracomment>
        <translation>nice</translation>
    </message>
    <message>
        <source>system</source>
        <extracomment>A kind of processor time: kernel mode.</extracomment>
        <translation>システム</translation>
    </message>
    <message>
        <source>irq</source>
        <extracomment>A kind of processor time: hardware interrupts.</extracomment>
        <translation>IRQ</translation>
    </message>
    <message>
        <source>softirq</source>
        <extracomment>A kind of processor time: software interrupts.</extracomment>
        <translation>ソフトIRQ</translation>
    </message>
    <message>
        <source>iowait</source>
        <extracomment>A kind of processor time: idle while input or output was pending.</extracomment>
        <translation>I/O待ち</translation>
    </message>
    <message>
        <source>steal</source>
        <extracomment>A kind of processor time: taken by the hypervisor for another virtual machine.</extracomment>
        <translation>スチール</translation>
    </message>
    <message>
        <source>guest</source>
        <extracomment>A kind of processor time: running a guest&apos;s virtual processor.</extracomment>
        <translation>ゲスト</translation>
    </message>
    <message>
        <source>DPC</source>
        <extracomment>A kind of processor time on Windows: deferred procedure calls.</extracomment>
        <translation>DPC</translation>
    </message>
    <message>
        <source>interrupt</source>
        <extracomment>A kind of processor time on Windows: interrupt service routines.</extracomment>
        <translation>割り込み</translation>
    </message>
    <message>
        <source>idle</source>
        <extracomment>A kind of processor time: idle.</extracomment>
        <translation>アイドル</translation>
    </message>
    <message>
        <source>%1 %2%</source>
        <extracomment>One kind of a time split: %1 the kind (&quot;user&quot;), %2 its share of the interval in percent.</extracomment>
        <translation>%1 %2%</translation>
    </message>
    <message>
        <source>time split: not measured yet</source>
        <extracomment>Tooltip line of a meter&apos;s time split before it has one.</extracomment>
        <translation>時間の内訳: まだ測定されていません</translation>
    </message>
    <message>
        <source>clock: not read yet</source>
        <extracomment>Tooltip line of a meter&apos;s clock before it was read.</extracomment>
        <translation>クロック: まだ読み取られていません</translation>
    </message>
    <message>
        <source>clock %1 MHz (%2)</source>
        <extracomment>Tooltip line: %1 the processor&apos;s clock in MHz, %2 where it was read (&quot;cpufreq&quot;).</extracomment>
        <translation>クロック %1 MHz (%2)</translation>
    </message>
    <message>
        <source>clock: not available (%1)</source>
        <extracomment>Tooltip line: the system tells no clock; %1 why.</extracomment>
        <translation>クロック: 利用できません (%1)</translation>
    </message>
    <message>
        <source>own share: not available (%1)</source>
        <extracomment>Tooltip line: this application&apos;s own share cannot be measured; %1 why.</extracomment>
        <translation>自アプリの割合: 利用できません (%1)</translation>
    </message>
    <message>
        <source>own share: not measured yet</source>
        <extracomment>Tooltip line of this application&apos;s own share before it was measured.</extracomment>
        <translation>自アプリの割合: まだ測定されていません</translation>
    </message>
    <message>
        <source>own share %1%</source>
        <extracomment>Tooltip line: %1 the percent of the processor&apos;s time this application used.</extracomment>
        <translation>自アプリの割合 %1%</translation>
    </message>
</context>
<context>
    <name>ZuCpuInfoWnd</name>
    <message>
        <source>Processors</source>
        <extracomment>Accessible name of the panel, the group of all processors&apos; load meters.</extracomment>
        <translation>プロセッサ</translation>
    </message>
    <message>
        <source>Enable only this processor</source>
        <extracomment>Entry of a load meter&apos;s context menu: enable its processor alone.</extracomment>
        <translation>このプロセッサのみを有効にする</translation>
    </message>
    <message>
        <source>Enable this core&apos;s processors</source>
        <extracomment>Entry of a load meter&apos;s context menu: enable the processors of its core alone.</extracomment>
        <translation>このコアのプロセッサを有効にする</translation>
    </message>
    <message>
        <source>Enable this node</source>
        <extracomment>Entry of a load meter&apos;s context menu: enable the processors of its memory (NUMA) node alone.</extracomment>
        <translation>このノードを有効にする</translation>
    </message>
    <message>
        <source>Enable performance cores only</source>
        <extracomment>Entry of a load meter&apos;s context menu: enable the processors of the performance cores alone.</extracomment>
        <translation>パフォーマンスコアのみを有効にする</translation>
    </message>
    <message>
        <source>Enable all available processors</source>
        <extracomment>Entry of a load meter&apos;s context menu: enable every processor the application can use.</extracomment>
        <translation>利用可能なすべてのプロセッサを有効にする</translation>
    </message>
    <message>
        <source>Enable prime cores only</source>
        <extracomment>Entry of a load meter&apos;s context menu: enable the processors of the fastest cores (prime cores) of a machine with three or four capacity groups alone.</extracomment>
        <translation>プライムコアのみを有効にする</translation>
    </message>
    <message>
        <source>Enable big cores only</source>
        <extracomment>Entry of a load meter&apos;s context menu: enable the processors of the big cores of a big.LITTLE machine alone.</extracomment>
        <translation>bigコアのみを有効にする</translation>
    </message>
    <message>
        <source>Enable mid cores only</source>
        <extracomment>Entry of a load meter&apos;s context menu: enable the processors of the mid cores (the third-fastest of four capacity groups) alone.</extracomment>
        <translation>ミドルコアのみを有効にする</translation>
    </message>
    <message>
        <source>Enable LITTLE cores only</source>
        <extracomment>Entry of a load meter&apos;s context menu: enable the processors of the LITTLE cores (the slowest) of a big.LITTLE machine alone.</extracomment>
        <translation>LITTLEコアのみを有効にする</translation>
    </message>
    <message>
        <source>Enable tier %1 cores only</source>
        <extracomment>Entry of a load meter&apos;s context menu: enable the processors of one capacity group alone, %1 its rank from 1 for the fastest, on a machine with five or more groups.</extracomment>
        <translation>階層%1のコアのみを有効にする</translation>
    </message>
    <message>
        <source>CPU quota: %1</source>
        <extracomment>The panel&apos;s quota line; %1 the quota (&quot;1.5 processors&apos; worth (cgroup v2 cpu.max of /sys/fs/cgroup/box)&quot;).</extracomment>
        <translation>CPUクォータ: %1</translation>
    </message>
</context>
<context>
    <name>ZuProcessorTopology</name>
    <message>
        <source>core %1</source>
        <extracomment>Part of a processor&apos;s place: the core it is on, counted from 0.</extracomment>
        <translation>コア %1</translation>
    </message>
    <message>
        <source>thread %1</source>
        <extracomment>Part of a processor&apos;s place: its position among the processors of its core, counted from 0.</extracomment>
        <translation>スレッド %1</translation>
    </message>
    <message>
        <source>performance core</source>
        <extracomment>Part of a processor&apos;s place: it is on a performance core (P-core) of a hybrid processor.</extracomment>
        <translation>高性能コア</translation>
    </message>
    <message>
        <source>efficiency core</source>
        <extracomment>Part of a processor&apos;s place: it is on an efficiency core (E-core) of a hybrid processor.</extracomment>
        <translation>高効率コア</translation>
    </message>
    <message>
        <source>package %1</source>
        <extracomment>Part of a processor&apos;s place: the package (socket) it is in, counted from 0.</extracomment>
        <translation>ソケット %1</translation>
    </message>
    <message>
        <source>node %1</source>
        <extracomment>Part of a processor&apos;s place: its memory (NUMA) node, by the system&apos;s number.</extracomment>
        <translation>ノード %1</translation>
    </message>
    <message>
        <source>, </source>
        <extracomment>Between the parts of a processor&apos;s place, as in &quot;core 3, thread 1, node 0&quot;.</extracomment>
        <translation>、</translation>
    </message>
    <message>
        <source>prime core</source>
        <extracomment>Part of a processor&apos;s place: it is on one of the fastest cores of a machine with three or four capacity groups (big.LITTLE).</extracomment>
        <translation>プライムコア</translation>
    </message>
    <message>
        <source>big core</source>
        <extracomment>Part of a processor&apos;s place: it is on a big core of a big.LITTLE machine (keep &quot;big&quot; as the usual term where the language has one).</extracomment>
        <translation>bigコア</translation>
    </message>
    <message>
        <source>mid core</source>
        <extracomment>Part of a processor&apos;s place: it is on a core of the third-fastest of four capacity groups (big.LITTLE).</extracomment>
        <translation>ミドルコア</translation>
    </message>
    <message>
        <source>LITTLE core</source>
        <extracomment>Part of a processor&apos;s place: it is on a LITTLE core, one of the slowest of a big.LITTLE machine (&quot;LITTLE&quot; is written in capitals by convention).</extracomment>
        <translation>LITTLEコア</translation>
    </message>
    <message>
        <source>tier %1 core</source>
        <extracomment>Part of a processor&apos;s place: its capacity group on a machine with five or more, %1 from 1 for the fastest.</extracomment>
        <translation>階層%1のコア</translation>
    </message>
</context>
</TS>
