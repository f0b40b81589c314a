<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>Application</name>
    <message>
        <source>TamselUDP测试软件</source>
        <translation>TamselUDP Test Tool</translation>
    </message>
</context>
<context>
    <name>ArrivalTimes</name>
    <message>
        <source>显示时间</source>
        <translation>Show times</translation>
    </message>
</context>
<context>
    <name>AutoReply</name>
    <message>
        <source>应答规则 (*.json);;所有文件 (*)</source>
        <translation>Reply rules (*.json);;All files (*)</translation>
    </message>
    <message>
        <source>自动应答 %1</source>
        <translation>Replies %1</translation>
    </message>
    <message>
        <source>停止自动应答</source>
        <translation>Stop auto reply</translation>
    </message>
    <message>
        <source>自动应答…</source>
        <translation>Auto reply…</translation>
    </message>
    <message>
        <source>自动应答规则</source>
        <translation>Auto reply rules</translation>
    </message>
    <message>
        <source>载入应答规则…</source>
        <translation>Load reply rules…</translation>
    </message>
    <message>
        <source>载入应答规则</source>
        <translation>Load reply rules</translation>
    </message>
    <message>
        <source>保存应答规则…</source>
        <translation>Save reply rules…</translation>
    </message>
    <message>
        <source>保存应答规则</source>
        <translation>Save reply rules</translation>
    </message>
</context>
<context>
    <name>BoundEndpoint</name>
    <message>
        <source>本地 %1</source>
        <translation>Bound to %1</translation>
    </message>
</context>
<context>
    <name>Capture</name>
    <message>
        <source>停止捕获</source>
        <translation>Stop capture</translation>
    </message>
    <message>
        <source>开始捕获…</source>
        <translation>Start capture…</translation>
    </message>
    <message>
        <source>开始捕获</source>
        <translation>Start capture</translation>
    </message>
    <message>
        <source>捕获 %1</source>
        <translation>Capture %1</translation>
    </message>
</context>
<context>
    <name>Chart</name>
    <message>
        <source>接收</source>
        <translation>In</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Out</translation>
    </message>
    <message>
        <source>队列满丢弃</source>
        <translation>Dropped</translation>
    </message>
    <message>
        <source>丢失</source>
        <translation>Lost</translation>
    </message>
    <message>
        <source>最小时延</source>
        <translation>Least delay</translation>
    </message>
    <message>
        <source>平均时延</source>
        <translation>Mean delay</translation>
    </message>
    <message>
        <source>最大时延</source>
        <translation>Most delay</translation>
    </message>
    <message>
        <source>抖动</source>
        <translation>Jitter</translation>
    </message>
    <message>
        <source>往返 p50</source>
        <translation>RTT p50</translation>
    </message>
    <message>
        <source>往返 p90</source>
        <translation>RTT p90</translation>
    </message>
    <message>
        <source>往返 p99</source>
        <translation>RTT p99</translation>
    </message>
</context>
<context>
    <name>ChartEntry</name>
    <message>
        <source>图表…</source>
        <translation>Chart…</translation>
    </message>
</context>
<context>
    <name>ChartWindow</name>
    <message>
        <source>包/秒</source>
        <translation>Datagrams/s</translation>
    </message>
    <message>
        <source>字节/秒</source>
        <translation>Bytes/s</translation>
    </message>
    <message>
        <source>微秒</source>
        <translation>µs</translation>
    </message>
    <message>
        <source>图表</source>
        <translation>Chart</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>丢失 包/区间</source>
        <translation>Lost per interval</translation>
    </message>
    <message>
        <source>毫秒</source>
        <translation>ms</translation>
    </message>
</context>
<context>
    <name>DisplayPause</name>
    <message>
        <source>暂停显示</source>
        <translation>Pause display</translation>
    </message>
    <message>
        <source>显示已暂停，未显示 %1 包</source>
        <translation>Display paused, %1 not shown</translation>
    </message>
</context>
<context>
    <name>EncodingChoice</name>
    <message>
        <source>文本编码</source>
        <translation>Text encoding</translation>
    </message>
    <message>
        <source>文本编码 %1</source>
        <translation>Encoding %1</translation>
    </message>
</context>
<context>
    <name>FailureRule</name>
    <message>
        <source>操作失败！</source>
        <translation>Operation failed!</translation>
    </message>
</context>
<context>
    <name>FieldsChoice</name>
    <message>
        <source>字段</source>
        <translation>Fields</translation>
    </message>
</context>
<context>
    <name>HexDumpDisplay</name>
    <message>
        <source>16进制转储显示</source>
        <translation>Hex dump display</translation>
    </message>
</context>
<context>
    <name>HexReadStop</name>
    <message>
        <source>下次发送 %1 字节</source>
        <translation>Next send %1 bytes</translation>
    </message>
</context>
<context>
    <name>LogSaver</name>
    <message>
        <source>保存日志…</source>
        <translation>Save log…</translation>
    </message>
    <message>
        <source>保存日志</source>
        <translation>Save log</translation>
    </message>
    <message>
        <source>文本 (*.txt);;* (*)</source>
        <translation>Text (*.txt);;* (*)</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>参数设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>对方IP</source>
        <translation>Peer IP</translation>
    </message>
    <message>
        <source>对方端口</source>
        <translation>Peer port</translation>
    </message>
    <message>
        <source>本地IP</source>
        <translation>My IP</translation>
    </message>
    <message>
        <source>本地端口</source>
        <translation>My port</translation>
    </message>
    <message>
        <source>启动</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>发送数据</source>
        <translation>Send data</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>16进制发送</source>
        <translation>Hex send</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>服务器和客户端通用</source>
        <translation>Server and client</translation>
    </message>
    <message>
        <source>接收数据</source>
        <translation>Received data</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>16进制显示</source>
        <translation>Hex view</translation>
    </message>
    <message>
        <source>右键菜单：显示统计、暂停显示、显示时间、显示来源、显示发送、16进制转储显示、文本编码、捕获、保存日志、图表
命令行：--statistics --timestamps --show-sender --show-sent --hex-dump --encoding --capture</source>
        <translation>Right-click menu: Show statistics, Pause display, Show times, Show senders, Show sent, Hex dump display, Text encoding, Capture, Save log, Chart
Command line: --statistics --timestamps --show-sender --show-sent --hex-dump --encoding --capture</translation>
    </message>
    <message>
        <source>右键菜单：定时发送…、文本编码
命令行：--data --hex-send --repeat --count --encoding</source>
        <translation>Right-click menu: Repeat send…, Text encoding
Command line: --data --hex-send --repeat --count --encoding</translation>
    </message>
</context>
<context>
    <name>Measure</name>
    <message>
        <source>测量</source>
        <translation>Measure</translation>
    </message>
    <message>
        <source>测量中, 尚无探测包</source>
        <translation>Measuring, no probes yet</translation>
    </message>
    <message>
        <source> (另 %1 流)</source>
        <translation> (+%1 streams)</translation>
    </message>
    <message>
        <source>%1: 收 %2 丢 %3</source>
        <translation>%1: got %2 lost %3</translation>
    </message>
    <message>
        <source> 重复 %1</source>
        <translation> dup %1</translation>
    </message>
    <message>
        <source> 乱序 %1</source>
        <translation> late %1</translation>
    </message>
    <message>
        <source> 抖动 %1 时延 %2, 共收 %3 丢 %4</source>
        <translation> jitter %1 delay %2, total %3 lost %4</translation>
    </message>
</context>
<context>
    <name>NetworkOptions</name>
    <message>
        <source>IPv6 (双栈)</source>
        <translation>IPv6 (dual stack)</translation>
    </message>
    <message>
        <source>绑定本地IP</source>
        <translation>Bind to my IP</translation>
    </message>
    <message>
        <source>允许广播</source>
        <translation>Allow broadcast</translation>
    </message>
    <message>
        <source>组播: 加入组…</source>
        <translation>Multicast: join group…</translation>
    </message>
    <message>
        <source>加入组播组</source>
        <translation>Join multicast group</translation>
    </message>
    <message>
        <source>组 (GROUP[@INTERFACE])</source>
        <translation>Group (GROUP[@INTERFACE])</translation>
    </message>
    <message>
        <source>组播: 离开 %1</source>
        <translation>Multicast: leave %1</translation>
    </message>
    <message>
        <source>组播: 跳数…</source>
        <translation>Multicast: hop limit…</translation>
    </message>
    <message>
        <source>跳数 (0-255)</source>
        <translation>Hop limit (0-255)</translation>
    </message>
    <message>
        <source>组播: 回环</source>
        <translation>Multicast: loopback</translation>
    </message>
    <message>
        <source>已达到内核对一个套接字可加入的组播组数的上限 (net.ipv4.igmp_max_memberships，默认 20)：请先离开一个组，或提高上限，如 sysctl -w net.ipv4.igmp_max_memberships=100</source>
        <translation>The kernel&apos;s limit of multicast groups one socket may join is reached (net.ipv4.igmp_max_memberships, 20 by default): leave a group first, or raise the limit, e.g. sysctl -w net.ipv4.igmp_max_memberships=100</translation>
    </message>
</context>
<context>
    <name>PacedLoad</name>
    <message>
        <source>负载 %1 个 %2/秒</source>
        <translation>Load %1 sent, %2/s</translation>
    </message>
    <message>
        <source>负载未达 %1/秒: %2/秒</source>
        <translation>Load short of %1/s: %2/s</translation>
    </message>
    <message>
        <source>停止负载</source>
        <translation>Stop load</translation>
    </message>
    <message>
        <source>每秒包数 (0 为不限速)</source>
        <translation>Datagrams per second (0: unpaced)</translation>
    </message>
    <message>
        <source>每秒包数</source>
        <translation>Datagrams per second</translation>
    </message>
    <message>
        <source>最小字节 (1-65507)</source>
        <translation>Smallest size in bytes (1-65507)</translation>
    </message>
    <message>
        <source>最小字节</source>
        <translation>Smallest size</translation>
    </message>
    <message>
        <source>最大字节 (1-65507)</source>
        <translation>Largest size in bytes (1-65507)</translation>
    </message>
    <message>
        <source>最大字节</source>
        <translation>Largest size</translation>
    </message>
    <message>
        <source>包数 (0 为不限)</source>
        <translation>Datagrams (0: no limit)</translation>
    </message>
    <message>
        <source>包数</source>
        <translation>Datagrams</translation>
    </message>
    <message>
        <source>时长 (毫秒, 0 为不限)</source>
        <translation>Duration (ms, 0: no limit)</translation>
    </message>
    <message>
        <source>时长</source>
        <translation>Duration</translation>
    </message>
    <message>
        <source>负载发送…</source>
        <translation>Send load…</translation>
    </message>
    <message>
        <source>负载内容</source>
        <translation>Load payload</translation>
    </message>
    <message>
        <source>探测包</source>
        <translation>Probes</translation>
    </message>
    <message>
        <source>发送框数据</source>
        <translation>Send box data</translation>
    </message>
    <message>
        <source>随机字节</source>
        <translation>Random bytes</translation>
    </message>
</context>
<context>
    <name>Refusal</name>
    <message>
        <source>端口不可达</source>
        <translation>port unreachable</translation>
    </message>
    <message>
        <source>主机不可达</source>
        <translation>host unreachable</translation>
    </message>
    <message>
        <source>网络不可达</source>
        <translation>network unreachable</translation>
    </message>
</context>
<context>
    <name>RepeatSend</name>
    <message>
        <source>定时发送 %1/%2</source>
        <translation>Repeat %1/%2</translation>
    </message>
    <message>
        <source>停止定时发送</source>
        <translation>Stop repeating</translation>
    </message>
    <message>
        <source>间隔 (毫秒, 1-3600000)</source>
        <translation>Interval (ms, 1-3600000)</translation>
    </message>
    <message>
        <source>间隔</source>
        <translation>Interval</translation>
    </message>
    <message>
        <source>次数 (0 为不限)</source>
        <translation>Count (0: no limit)</translation>
    </message>
    <message>
        <source>次数</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>定时发送…</source>
        <translation>Repeat send…</translation>
    </message>
</context>
<context>
    <name>RoundTrips</name>
    <message>
        <source>往返 尚无回声 丢失 %1</source>
        <translation>RTT no echo yet, lost %1</translation>
    </message>
    <message>
        <source>往返 p50 %1 p99 %2 丢失 %3</source>
        <translation>RTT p50 %1 p99 %2 lost %3</translation>
    </message>
    <message>
        <source>往返 发 %1 回 %2 丢失 %3</source>
        <translation>RTT sent %1 back %2 lost %3</translation>
    </message>
    <message>
        <source>, 最小 %1 p50 %2 p99 %3 最大 %4</source>
        <translation>, min %1 p50 %2 p99 %3 max %4</translation>
    </message>
    <message>
        <source>停止往返测量</source>
        <translation>Stop round trips</translation>
    </message>
    <message>
        <source>往返测量…</source>
        <translation>Round trips…</translation>
    </message>
</context>
<context>
    <name>SavedPayloadList</name>
    <message>
        <source>常用数据</source>
        <translation>Saved payloads</translation>
    </message>
    <message>
        <source>双击发送；Ctrl+1 至 Ctrl+9 发送前九项
右键菜单（发送框）：常用数据、存为常用数据…、导入常用数据…、导出常用数据…、播放序列
命令行：--payloads --send-saved</source>
        <translation>Double-click sends; Ctrl+1 to Ctrl+9 send the first nine
Context menu (send box): Saved payloads, Save as payload…, Import payloads…, Export payloads…, Play sequence
Command line: --payloads --send-saved</translation>
    </message>
</context>
<context>
    <name>SavedSends</name>
    <message>
        <source>常用数据 (*.json);;所有文件 (*)</source>
        <translation>Saved payloads (*.json);;All files (*)</translation>
    </message>
    <message>
        <source>序列 %1 %2</source>
        <translation>sequence %1 %2</translation>
    </message>
    <message>
        <source>常用数据</source>
        <translation>Saved payloads</translation>
    </message>
    <message>
        <source>存为常用数据…</source>
        <translation>Save as payload…</translation>
    </message>
    <message>
        <source>存为常用数据</source>
        <translation>Save as payload</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>导入常用数据…</source>
        <translation>Import payloads…</translation>
    </message>
    <message>
        <source>导入常用数据</source>
        <translation>Import payloads</translation>
    </message>
    <message>
        <source>导出常用数据…</source>
        <translation>Export payloads…</translation>
    </message>
    <message>
        <source>导出常用数据</source>
        <translation>Export payloads</translation>
    </message>
    <message>
        <source>停止序列</source>
        <translation>Stop sequence</translation>
    </message>
    <message>
        <source>播放序列</source>
        <translation>Play sequence</translation>
    </message>
</context>
<context>
    <name>SendFile</name>
    <message>
        <source>发送文件 %1/%2</source>
        <translation>Sending file %1/%2</translation>
    </message>
    <message>
        <source>停止发送文件</source>
        <translation>Stop sending file</translation>
    </message>
    <message>
        <source>每包字节 (1-65507)</source>
        <translation>Bytes per datagram (1-65507)</translation>
    </message>
    <message>
        <source>每包字节</source>
        <translation>Bytes per datagram</translation>
    </message>
    <message>
        <source>每秒包数</source>
        <translation>Datagrams per second</translation>
    </message>
    <message>
        <source>发送文件…</source>
        <translation>Send file…</translation>
    </message>
    <message>
        <source>发送文件</source>
        <translation>Send file</translation>
    </message>
    <message>
        <source>所有文件 (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>发送文件设置…</source>
        <translation>File send settings…</translation>
    </message>
    <message>
        <source>每秒包数 (0 为不限速)</source>
        <translation>Datagrams per second (0: unpaced)</translation>
    </message>
</context>
<context>
    <name>Senders</name>
    <message>
        <source>显示来源</source>
        <translation>Show senders</translation>
    </message>
</context>
<context>
    <name>SentLines</name>
    <message>
        <source>显示发送</source>
        <translation>Show sent</translation>
    </message>
    <message>
        <source>显示发送略去 %1</source>
        <translation>Sent lines left out: %1</translation>
    </message>
</context>
<context>
    <name>Statistics</name>
    <message>
        <source>接收 %1 包</source>
        <translation>Received %1 pkts</translation>
    </message>
    <message>
        <source>%1 字节</source>
        <translation>%1 bytes</translation>
    </message>
    <message>
        <source>显示 %1 行</source>
        <translation>Shown %1 lines</translation>
    </message>
    <message>
        <source>速率 %1 包/秒</source>
        <translation>Rate %1 pkts/s</translation>
    </message>
    <message>
        <source>丢弃: 队列满 %1</source>
        <translation>Dropped: full %1</translation>
    </message>
    <message>
        <source>超长 %1</source>
        <translation>long %1</translation>
    </message>
    <message>
        <source>空包 %1</source>
        <translation>Empty %1</translation>
    </message>
    <message>
        <source>接收错误 %1</source>
        <translation>Rx errors %1</translation>
    </message>
    <message>
        <source>发送 %1 包</source>
        <translation>Sent %1 pkts</translation>
    </message>
    <message>
        <source>发送失败 %1</source>
        <translation>Unsent %1</translation>
    </message>
    <message>
        <source>关闭时丢弃 %1</source>
        <translation>Lost at stop %1</translation>
    </message>
    <message>
        <source>显示统计</source>
        <translation>Show statistics</translation>
    </message>
    <message>
        <source>被拒绝 %1</source>
        <translation>Refused %1</translation>
    </message>
</context>
<context>
    <name>StatisticsStrip</name>
    <message>
        <source>清零</source>
        <translation>Reset</translation>
    </message>
</context>
<context>
    <name>UdpEndpoint</name>
    <message>
        <source>本地端口已被占用：请换一个端口</source>
        <translation>The local port is taken: choose another</translation>
    </message>
    <message>
        <source>允许广播未开启</source>
        <translation>Broadcast is off</translation>
    </message>
</context>
</TS>
