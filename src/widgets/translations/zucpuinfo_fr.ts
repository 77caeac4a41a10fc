<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>ZuCpuInfoWidget</name>
    <message>
        <source>CPU %1</source>
        <extracomment>Accessible name of a load meter; %1 is its processor&apos;s index, counted from 0.</extracomment>
        <translation>Processeur %1</translation>
    </message>
    <message>
        <source>Enabled</source>
        <extracomment>Accessible description of a load meter that has no load figure yet.</extracomment>
        <translation>Activé</translation>
    </message>
    <message>
        <source>Disabled</source>
        <extracomment>Accessible description of a load meter that has no load figure yet.</extracomment>
        <translation>Désactivé</translation>
    </message>
    <message>
        <source>Load %1%, enabled</source>
        <extracomment>Accessible description of a load meter; %1 is its processor&apos;s newest load in percent.</extracomment>
        <translation>Charge %1&#xa0;%, activé</translation>
    </message>
    <message>
        <source>Load %1%, disabled</source>
        <extracomment>Accessible description of a load meter; %1 is its processor&apos;s newest load in percent.</extracomment>
        <translation>Charge %1&#xa0;%, désactivé</translation>
    </message>
    <message>
        <source>Disable CPU</source>
        <translation>Désactiver le processeur</translation>
    </message>
    <message>
        <source>Enable CPU</source>
        <translation>Activer le processeur</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <extracomment>Accessible description of a load meter: %1 its load and look as above, %2 its processor&apos;s place (&quot;core 3, thread 1, node 0&quot;).</extracomment>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>CPU %1 is offline</source>
        <extracomment>Tooltip and accessible description of a meter whose processor the system has taken offline; %1 as in &quot;CPU %1&quot;.</extracomment>
        <translation>Le processeur %1 est hors ligne</translation>
    </message>
    <message>
        <source>CPU %1 is not available to this application</source>
        <extracomment>Tooltip and accessible description of a meter whose processor this application may not run on (its affinity, a container); %1 as in &quot;CPU %1&quot;.</extracomment>
        <translation>Le processeur %1 n’est pas disponible pour cette application</translation>
    </message>
</context>
<context>
    <name>ZuProcessorTopology</name>
    <message>
        <source>core %1</source>
        <extracomment>Part of a processor&apos;s place: the core it is on, counted from 0.</extracomment>
        <translation>cœur %1</translation>
    </message>
    <message>
        <source>thread %1</source>
        <extracomment>Part of a processor&apos;s place: its position among the processors of its core, counted from 0.</extracomment>
        <translation>thread %1</translation>
    </message>
    <message>
        <source>performance core</source>
        <extracomment>Part of a processor&apos;s place: it is on a performance core (P-core) of a hybrid processor.</extracomment>
        <translation>cœur de performance</translation>
    </message>
    <message>
        <source>efficiency core</source>
        <extracomment>Part of a processor&apos;s place: it is on an efficiency core (E-core) of a hybrid processor.</extracomment>
        <translation>cœur d&apos;efficacité</translation>
    </message>
    <message>
        <source>package %1</source>
        <extracomment>Part of a processor&apos;s place: the package (socket) it is in, counted from 0.</extracomment>
        <translation>socket %1</translation>
    </message>
    <message>
        <source>node %1</source>
        <extracomment>Part of a processor&apos;s place: its memory (NUMA) node, by the system&apos;s number.</extracomment>
        <translation>nœud %1</translation>
    </message>
    <message>
        <source>, </source>
        <extracomment>Between the parts of a processor&apos;s place, as in &quot;core 3, thread 1, node 0&quot;.</extracomment>
        <translation>, </translation>
    </message>
    <message>
        <source>prime core</source>
        <extracomment>Part of a processor&apos;s place: it is on one of the fastest cores of a machine with three or four capacity groups (big.LITTLE).</extracomment>
        <translation>cœur prime</translation>
    </message>
    <message>
        <source>big core</source>
        <extracomment>Part of a processor&apos;s place: it is on a big core of a big.LITTLE machine (keep &quot;big&quot; as the usual term where the language has one).</extracomment>
        <translation>cœur big</translation>
    </message>
    <message>
        <source>mid core</source>
        <extracomment>Part of a processor&apos;s place: it is on a core of the third-fastest of four capacity groups (big.LITTLE).</extracomment>
        <translation>cœur intermédiaire</translation>
    </message>
    <message>
        <source>LITTLE core</source>
        <extracomment>Part of a processor&apos;s place: it is on a LITTLE core, one of the slowest of a big.LITTLE machine (&quot;LITTLE&quot; is written in capitals by convention).</extracomment>
        <translation>cœur LITTLE</translation>
    </message>
    <message>
        <source>tier %1 core</source>
        <extracomment>Part of a processor&apos;s place: its capacity group on a machine with five or more, %1 from 1 for the fastest.</extracomment>
        <translation>cœur de niveau %1</translation>
    </message>
</context>
<context>
    <name>ZuCpuInfoWnd</name>
    <message>
        <source>Processors</source>
        <extracomment>Accessible name of the panel, the group of all processors&apos; load meters.</extracomment>
        <translation>Processeurs</translation>
    </message>
    <message>
        <source>Enable only this processor</source>
        <extracomment>Entry of a load meter&apos;s context menu: enable its processor alone.</extracomment>
        <translation>Activer seulement ce processeur</translation>
    </message>
    <message>
        <source>Enable this core&apos;s processors</source>
        <extracomment>Entry of a load meter&apos;s context menu: enable the processors of its core alone.</extracomment>
        <translation>Activer les processeurs de ce cœur</translation>
    </message>
    <message>
        <source>Enable this node</source>
        <extracomment>Entry of a load meter&apos;s context menu: enable the processors of its memory (NUMA) node alone.</extracomment>
        <translation>Activer ce nœud</translation>
    </message>
    <message>
        <source>Enable performance cores only</source>
        <extracomment>Entry of a load meter&apos;s context menu: enable the processors of the performance cores alone.</extracomment>
        <translation>Activer seulement les cœurs de performance</translation>
    </message>
    <message>
        <source>Enable all available processors</source>
        <extracomment>Entry of a load meter&apos;s context menu: enable every processor the application can use.</extracomment>
        <translation>Activer tous les processeurs disponibles</translation>
    </message>
    <message>
        <source>Enable prime cores only</source>
        <extracomment>Entry of a load meter&apos;s context menu: enable the processors of the fastest cores (prime cores) of a machine with three or four capacity groups alone.</extracomment>
        <translation>Activer seulement les cœurs prime</translation>
    </message>
    <message>
        <source>Enable big cores only</source>
        <extracomment>Entry of a load meter&apos;s context menu: enable the processors of the big cores of a big.LITTLE machine alone.</extracomment>
        <translation>Activer seulement les cœurs big</translation>
    </message>
    <message>
        <source>Enable mid cores only</source>
        <extracomment>Entry of a load meter&apos;s context menu: enable the processors of the mid cores (the third-fastest of four capacity groups) alone.</extracomment>
        <translation>Activer seulement les cœurs intermédiaires</translation>
    </message>
    <message>
        <source>Enable LITTLE cores only</source>
        <extracomment>Entry of a load meter&apos;s context menu: enable the processors of the LITTLE cores (the slowest) of a big.LITTLE machine alone.</extracomment>
        <translation>Activer seulement les cœurs LITTLE</translation>
    </message>
    <message>
        <source>Enable tier %1 cores only</source>
        <extracomment>Entry of a load meter&apos;s context menu: enable the processors of one capacity group alone, %1 its rank from 1 for the fastest, on a machine with five or more groups.</extracomment>
        <translation>Activer seulement les cœurs de niveau %1</translation>
    </message>
</context>
</TS>
