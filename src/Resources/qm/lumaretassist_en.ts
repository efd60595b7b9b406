<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>ConfigureMIDIInput</name>
    <message>
        <source>Configure MIDI Input Plugin</source>
        <translation>Configure MIDI Input Plugin</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Edit...</source>
        <translation>Edit...</translation>
    </message>
    <message>
        <source>Edit the selected input line</source>
        <translation>Edit the selected input line</translation>
    </message>
    <message>
        <source>Input</source>
        <translation>Input</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>MIDI Channel</source>
        <translation>MIDI Channel</translation>
    </message>
    <message>
        <source>Feedback line</source>
        <translation>Feedback line</translation>
    </message>
    <message>
        <source>Any Channel</source>
        <translation>Any Channel</translation>
    </message>
    <message>
        <source>Channel %1</source>
        <translation>Channel %1</translation>
    </message>
    <message>
        <source>None</source>
        <translation>None</translation>
    </message>
</context>
<context>
    <name>ConfigureMIDILine</name>
    <message>
        <source>Configure MIDI Input Line</source>
        <translation>Configure MIDI Input Line</translation>
    </message>
    <message>
        <source>Feedback Line</source>
        <translation>Feedback Line</translation>
    </message>
    <message>
        <source>The MIDI line that is used to send feedback data to the input device (to move motorized sliders etc.)</source>
        <translation>The MIDI line that is used to send feedback data to the input device (to move motorized sliders etc.)</translation>
    </message>
    <message>
        <source>MIDI Channel</source>
        <translation>MIDI Channel</translation>
    </message>
    <message>
        <source>Channel %1</source>
        <translation>Channel %1</translation>
    </message>
    <message>
        <source>Any Channel</source>
        <translation>Any Channel</translation>
    </message>
</context>
<context>
    <name>DecodeAbout</name>
    <message>
        <source>关于/登录</source>
        <translation>About/login</translation>
    </message>
<message>
        <source>联系我们</source>
        <translation>About us</translation>
    </message>
    <message>
        <source>公司网址</source>
        <translation>Company website</translation>
    </message>
    <message>
        <source>服务热线</source>
        <translation>Hotline</translation>
    </message>
    <message>
        <source>客服邮箱</source>
        <translation>Email</translation>
    </message>
    <message>
        <source>更多福利和优惠活动</source>
        <translation>Add Wechat account </translation>
    </message>
    <message>
        <source>请关注Lumaret官方公众号</source>
        <translation>to get more promotions.</translation>
    </message>
    <message>
        <source>&lt;p align="center"&gt;&lt;b&gt;登录可享有&lt;/b&gt;&lt;/p&gt;&lt;p&gt;1、标题栏显示专属名称; &lt;/p&gt;&lt;p&gt;2、参与积分活动;&lt;/p&gt;&lt;p&gt;3、测试图默认显示贵公司名称;&lt;/p&gt;</source>
        <translation>&lt;p align="center"&gt;&lt;b&gt;Log in to enjoy&lt;/b&gt;&lt;/p&gt;&lt;p&gt;1.Private titlebar name; &lt;/p&gt;&lt;p&gt;2.Points activities;&lt;/p&gt;&lt;p&gt;3.Customized company name in the test picture;&lt;/p&gt;</translation>
    </message>
    <message>
        <source>欢迎用户</source>
        <translation>Welcome</translation>
    </message>
    <message>
        <source>光豆：</source>
        <translation>Beans:</translation>
    </message>
    <message>
        <source>登出</source>
        <translation>Log out</translation>
    </message>
    <message>
        <source>登录</source>
        <translation>Log in</translation>
    </message>
    <message>
        <source>&lt;p align="center"&gt;&lt;b&gt;登录可享有&lt;/b&gt;&lt;/p&gt;&lt;p&gt;1、标题栏显示专属名称 ; &lt;/p&gt;&lt;p&gt;2、参与积分活动;&lt;/p&gt;&lt;p&gt;3、测试图默认显示贵公司名称;&lt;/p&gt;</source>
        <translation>&lt;p align="center"&gt;&lt;b&gt;Log in to enjoy&lt;/b&gt;&lt;/p&gt;&lt;p&gt;1.Private titlebar name; &lt;/p&gt;&lt;p&gt;2.Points activities;&lt;/p&gt;&lt;p&gt;3.Customized company name in the test picture;&lt;/p&gt;</translation>
    </message>
    <message>
        <source>致谢！</source>
        <translation>Acknowledgement!</translation>
    </message>
    <message>
        <source>感谢以下人员对本产品开发做出的卓越贡献:</source>
        <translation>Thanks to these people for their outstanding contributions to this product:</translation>
    </message>
    <message>
        <source>下载中心</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>下载</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>学习教程</source>
        <translation>Tutorials</translation>
    </message>
    <message>
        <source>LumaretLumadesk说明书(PDF)</source>
        <translation>Lumaret Assistant User Manual</translation>
    </message>
    <message>
        <source>Lumaret Kv1视频教程</source>
        <translation>Lumaret Kv1 Video tutorial</translation>
    </message>
    <message>
        <source>Lumaret Rx2视频教程</source>
        <translation>Lumaret Rx2 Video tutorial</translation>
    </message>
    <message>
        <source>Lumaret Rx3视频教程</source>
        <translation>Lumaret Rx3 Video tutorial</translation>
    </message>
    <message>
        <source>ondrix 视频教程</source>
        <translation>ondrix Video Tutorial</translation>
    </message>
    <message>
        <source>%1:%2</source>
        <translation>%1:%2</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Hint</translation>
    </message>
    <message>
        <source>未找到用户手册：%1</source>
        <translation>User manual not found: %1</translation>
    </message>
    <message>
        <source>无法打开用户手册：%1</source>
        <translation>The user manual could not be opened: %1</translation>
    </message>
</context>
<context>
    <name>DecodeLEDImport</name>
    <message>
        <source>录入</source>
        <translation>Entering</translation>
    </message>
    <message>
        <source>厂家名称：</source>
        <translation>Manufacturer name:</translation>
    </message>
    <message>
        <source>产品名称：</source>
        <translation>Product name:</translation>
    </message>
    <message>
        <source>像素点间距(mm)：</source>
        <translation>Pixel Pitch(mm):</translation>
    </message>
    <message>
        <source>像素密度(点/平方米)：</source>
        <translation>Pixel density(point/m2):</translation>
    </message>
    <message>
        <source>LED灯管：</source>
        <translation>LED:</translation>
    </message>
    <message>
        <source>面板分辨率：</source>
        <translation>Panel resolution:</translation>
    </message>
    <message>
        <source>可视角度：</source>
        <translation>Viewing Angle:</translation>
    </message>
    <message>
        <source>整屏亮度(nits)：</source>
        <translation>Screen brightness(nits):</translation>
    </message>
    <message>
        <source>扫描方式：</source>
        <translation>Scan type:</translation>
    </message>
    <message>
        <source>灰度等级：</source>
        <translation>Gray level:</translation>
    </message>
    <message>
        <source>刷新频率(Hz)：</source>
        <translation>Refresh rate:</translation>
    </message>
    <message>
        <source>模组尺寸(mm)：</source>
        <translation>Module size(mm):</translation>
    </message>
    <message>
        <source>箱体尺寸(mm)：</source>
        <translation>Cabinet size(mm):</translation>
    </message>
    <message>
        <source>箱体类型:</source>
        <translation>Cabinet Type:</translation>
    </message>
    <message>
        <source>箱体重量(Kg):</source>
        <translation>Weight(Kg):</translation>
    </message>
    <message>
        <source>工作电压(V):</source>
        <translation>Working voltage(V):</translation>
    </message>
    <message>
        <source>例:(110/220)</source>
        <translation>Eg:(110/220)</translation>
    </message>
    <message>
        <source>平均功耗(W/平方)：</source>
        <translation>Average power consumption(W/Square):</translation>
    </message>
    <message>
        <source>最大功耗(W/平方)：</source>
        <translation>Max power consumption(W/Square):</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Hint</translation>
    </message>
    <message>
        <source>录入成功</source>
        <translation>Entering Success</translation>
    </message>
    <message>
        <source>录入失败，产品目录无法保存。</source>
        <translation>Entering failed: the product catalogue could not be saved.</translation>
    </message>
</context>
<context>
    <name>DecodeMultiProgressDialog</name>
    <message>
        <source>转码进度</source>
        <translation>Transcoding progress</translation>
    </message>
    <message>
        <source>任务</source>
        <translation>Mission </translation>
    </message>
    <message>
        <source>进度</source>
        <translation>Progress</translation>
    </message>
</context>
<context>
    <name>DecodeOperatorWidget</name>
    <message>
        <source>添加文件</source>
        <translation>Add File</translation>
    </message>
    <message>
        <source>添加文件夹</source>
        <translation>Add Folder</translation>
    </message>
    <message>
        <source>删除文件</source>
        <translation>Delete file</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>输出文件夹：</source>
        <translation>Output path:</translation>
    </message>
    <message>
        <source>更改</source>
        <translation>Change</translation>
    </message>
    <message>
        <source>视频：编码格式</source>
        <translation>Video Codec:</translation>
    </message>
    <message>
        <source>编码质量</source>
        <translation>Coded Quality </translation>
    </message>
    <message>
        <source>码率(Mbps)</source>
        <translation>Bitate (Mbps)</translation>
    </message>
    <message>
        <source>音频：编码格式</source>
        <translation>Audio Codec:</translation>
    </message>
    <message>
        <source>采样率</source>
        <translation>Sample rate</translation>
    </message>
    <message>
        <source>码率</source>
        <translation>Bitrate</translation>
    </message>
    <message>
        <source>限制输出分辨率</source>
        <translation>Output resolution limited</translation>
    </message>
    <message>
        <source>(低于该设置保持不变，长或宽高于该设置保持原比例等比缩小)</source>
        <translation>(Lower then the setting, keep aspect ratio.)</translation>
    </message>
    <message>
        <source>转码优化</source>
        <translation>Transcode</translation>
    </message>
    <message>
        <source>路径</source>
        <translation>Path</translation>
    </message>
    <message>
        <source>编码格式</source>
        <translation>Coded Format</translation>
    </message>
    <message>
        <source>分辨率</source>
        <translation>Resolution</translation>
    </message>
    <message>
        <source>时长</source>
        <translation>Length</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>H.264 (推荐)</source>
        <translation>H.264 (Recommended)</translation>
    </message>
    <message>
        <source>HAP (播放延迟极小，但视频尺寸极大)</source>
        <translation>HAP (Fast but large)</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>无视频 (只导出音频)</source>
        <translation>No Video (Audio Only)</translation>
    </message>
    <message>
        <source>AAC(推荐)</source>
        <translation>AAC (Recommended)</translation>
    </message>
    <message>
        <source>MP3(采样率、码率和声道受限)</source>
        <translation>MP3 (quality restriced)</translation>
    </message>
    <message>
        <source>无音频</source>
        <translation>No Audio</translation>
    </message>
    <message>
        <source>质量优先</source>
        <translation>Quality</translation>
    </message>
    <message>
        <source>流畅优先(推荐)</source>
        <translation>Fast (Recommended)</translation>
    </message>
    <message>
        <source>自定义</source>
        <translation>Customize</translation>
    </message>
    <message>
        <source>透明通道HAP</source>
        <translation>HAP alpha</translation>
    </message>
    <message>
        <source>普通HAP(推荐)</source>
        <translation>Normal HAP (Recommended)</translation>
    </message>
    <message>
        <source>默认</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>不改变(推荐)</source>
        <translation>Not change (Recommended)</translation>
    </message>
    <message>
        <source>320Kpbs(推荐)</source>
        <translation>320Kpbs (Recommended)</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Hint</translation>
    </message>
    <message>
        <source>不支持该文件:</source>
        <translation>Not supported:</translation>
    </message>
    <message>
        <source>转码成功</source>
        <translation>Success</translation>
    </message>
    <message>
        <source>未转码</source>
        <translation>Waiting Transition</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>转码路径不允许为空</source>
        <translation>Transition path empty!</translation>
    </message>
    <message>
        <source>输出路径不存在</source>
        <translation>Output Path not exist</translation>
    </message>
    <message>
        <source>转码文件列表为空</source>
        <translation>Transition file list empty!</translation>
    </message>
    <message>
        <source>不存在需要转码的文件</source>
        <translation>No file need transition</translation>
    </message>
    <message>
        <source>以下文件的输出文件与列表中前面的文件相同，不会转码:</source>
        <translation>These files have the same output as a file above and are not transcoded:</translation>
    </message>
</context>
<context>
    <name>DecodePingIPWidget</name>
    <message>
        <source>IP地址：</source>
        <translation>IP address:</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>测试</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Hint</translation>
    </message>
    <message>
        <source>网络测试成功!</source>
        <translation>Network test successful!</translation>
    </message>
    <message>
        <source>网络测试失败!</source>
        <translation>Network test failed!</translation>
    </message>
    <message>
        <source>请输入完整的IP地址</source>
        <translation>Please enter a complete IP address</translation>
    </message>
</context>
<context>
    <name>DecodeProgressDialog</name>
    <message>
        <source>转码进度</source>
        <translation>Transition progress</translation>
    </message>
    <message>
        <source>整体进度</source>
        <translation>Overall progress</translation>
    </message>
    <message>
        <source>取消/完成</source>
        <translation>Cancel/Finish</translation>
    </message>
    <message>
        <source>打开输出目录</source>
        <translation>Open output directory</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Hint</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Completed</translation>
    </message>
    <message>
        <source>转码完成，是否打开输出目录？</source>
        <translation>Transition completed, open output path?</translation>
    </message>
    <message>
        <source>是否取消转码</source>
        <translation>Cancel Transition?</translation>
    </message>
</context>
<context>
    <name>DecodeShowEDIDImage</name>
    <message>
        <source>EDID设置指南</source>
        <translation>EDID Setting guide</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>管理EDID</source>
        <translation>MEDID management</translation>
    </message>
</context>
<context>
    <name>DecodeThread</name>
    <message>
        <source>不支持文件解码:</source>
        <translation>File decoding is not supported:</translation>
    </message>
    <message>
        <source>转码失败:</source>
        <translation>Transcoding failed:</translation>
    </message>
    <message>
        <source>无法写入:</source>
        <translation>Cannot write:</translation>
    </message>
    <message>
        <source>Lumaret优化</source>
        <translation>LumaretOpt</translation>
    </message>
    <message>
        <source>_高质量</source>
        <translation>_High quality</translation>
    </message>
    <message>
        <source>_透明</source>
        <translation>_ transparent</translation>
    </message>
    <message>
        <source>Q</source>
        <translation>Q</translation>
    </message>
</context>
<context>
    <name>DecodeTool</name>
    <message>
        <source>LumaretLumadesk </source>
        <translation>Lumaret Assistant:</translation>
    </message>
    <message>
        <source> (未登录)</source>
        <translation> (Not registered)</translation>
    </message>
    <message>
        <source>专属</source>
        <translation>Private</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Hint</translation>
    </message>
    <message>
        <source>是否关闭程序</source>
        <translation>Close application?</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>:/src/Icons/1.JPG</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>:/src/Icons/2.JPG</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>:/src/Icons/3.JPG</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>DecodeToolClass</name>
    <message>
        <source>转码优化</source>
        <translation>Transcode</translation>
    </message>
    <message>
        <source>测试图</source>
        <translation>Test picture</translation>
    </message>
    <message>
        <source>网络测试</source>
        <translation>Grid Test</translation>
    </message>
    <message>
        <source>LED屏计算</source>
        <translation>LED Screen calculate</translation>
    </message>
    <message>
        <source>开窗计算</source>
        <translation>Window Calculate</translation>
    </message>
    <message>
        <source>投影融合</source>
        <translation>Projector fusion</translation>
    </message>
    <message>
        <source>EDID指南</source>
        <translation>EDID guide</translation>
    </message>
    <message>
        <source>安全防护</source>
        <translation>Safety protection</translation>
    </message>
    <message>
        <source>认证工程师专栏</source>
        <translation>Video Master</translation>
    </message>
    <message>
        <source>认证工程师</source>
        <translation>Certified Engineer</translation>
    </message>
    <message>
        <source>宏编辑</source>
        <translation>Marco Editing</translation>
    </message>
    <message>
        <source>技术支持</source>
        <translation>Sales Engineer</translation>
    </message>
    <message>
        <source>关于/登录</source>
        <translation>About/login</translation>
    </message>
    <message>
        <source>EDID学习方法</source>
        <translation>Learning EDID</translation>
    </message>
    <message>
        <source>步骤一</source>
        <translation>Step one</translation>
    </message>
    <message>
        <source>步骤二</source>
        <translation>Step two</translation>
    </message>
    <message>
        <source>模拟EDID的安装与卸载</source>
        <translation>Simulate EDID installation and uninstall</translation>
    </message>
    <message>
        <source>步骤一：</source>
        <translation>Step one:</translation>
    </message>
    <message>
        <source>步骤二：</source>
        <translation>Step two:</translation>
    </message>
    <message>
        <source>步骤三：</source>
        <translation>Step three:</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p style="margin:0px;"&gt;&lt;span style=" font-family:'宋体'; font-size:11pt;"&gt;EDID (扩展显示标识数据) 信息包含显示设备所支持的分辨率、Timing信息、像素映射数据和其他相关信息。&lt;/span&gt;&lt;/p&gt;&lt;p style="margin:0px;"&gt;&lt;span style=" font-family:'宋体'; font-size:11pt;"&gt;为了实现更好的兼容性，DVI光纤延长器的TX端（发送端）需要手动学习显示器或者处理器输入接口的EDID。&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p style="margin:0px;"&gt;&lt;span style=" font-family:'宋体'; font-size:11pt;"&gt;EDID (EDID) information contains the resolution 、Timing info、pixel mapping data and others info supported by the display device。&lt;/span&gt;&lt;/p&gt;&lt;p style="margin:0px;"&gt;&lt;span style=" font-family:'宋体'; font-size:11pt;"&gt;For better compatibility,the TX end (Sender) of the DVI fiber extender need to learn the EDID of the monitor or the processor input interface。&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p style="margin:0px;"&gt;&lt;span style=" font-family:'宋体'; font-size:11pt;"&gt;光纤收发器TX端（发送端）接入显示器&lt;/span&gt;&lt;/p&gt;&lt;p style="margin:0px;"&gt;&lt;span style=" font-family:'宋体'; font-size:11pt;"&gt;或视频处理器DVI输入口(输入口可设置&lt;/span&gt;&lt;/p&gt;&lt;p style="margin:0px;"&gt;&lt;span style=" font-family:'宋体'; font-size:11pt;"&gt;其EDID为1920x1080)，接通电源。&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p style="margin:0px;"&gt;&lt;span style=" font-family:'宋体'; font-size:11pt;"&gt;Optical fiber transceiver TX end(Sender) accesses the display&lt;/span&gt;&lt;/p&gt;&lt;p style="margin:0px;"&gt;&lt;span style=" font-family:'宋体'; font-size:11pt;"&gt;or DVI input port of video processor DVI (input port can be set EDID&lt;/span&gt;&lt;/p&gt;&lt;p style="margin:0px;"&gt;&lt;span style=" font-family:'宋体'; font-size:11pt;"&gt;to1920x1080)，to connect the power.&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p style="margin:0px;"&gt;&lt;span style=" font-family:'宋体'; font-size:11pt;"&gt;用&lt;/span&gt;&lt;span style=" font-family:'宋体'; font-size:10.5pt;"&gt;适宜的卡针&lt;/span&gt;&lt;span style=" font-family:'宋体'; font-size:11pt;"&gt;插入光纤收发器TX端的小圆孔，&lt;/span&gt;&lt;/p&gt;&lt;p style="margin:0px;"&gt;&lt;span style=" font-family:'宋体'; font-size:11pt;"&gt;按住3秒左右，亮灯2秒后熄灭，EDID学习成功。&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p style="margin:0px;"&gt;&lt;span style=" font-family:'宋体'; font-size:11pt;"&gt;Inserting an appropriate pin for pressing the tranceiver’s button in the hole for more than 3 seconds, , till the signal light shining., and the EDID learning success.&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>功率电源线计算</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>媒资管理</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>MIDI</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>loopMIDI</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>DustbinEmptyTipView</name>
    <message>
        <source>回收站为空</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>LASettingDialog</name>
    <message>
        <source>皮肤</source>
        <translation>Skin</translation>
    </message>
    <message>
        <source>LASettingDialog</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>LuIpAddrEdit</name>
    <message>
        <source>:</source>
        <translation>:</translation>
    </message>
</context>
<context>
    <name>LuIpPartLineEdit</name>
    <message>
        <source>FF</source>
        <translation>FF</translation>
    </message>
</context>
<context>
    <name>LuLoginDlg</name>
    <message>
        <source>登录</source>
        <translation>Sign in</translation>
    </message>
    <message>
        <source>注册账号</source>
        <translation>Register</translation>
    </message>
    <message>
        <source>忘记密码</source>
        <translation>Forget Password</translation>
    </message>
    <message>
        <source>直接使用Lumadesk</source>
        <translation>Enter Directly</translation>
    </message>
    <message>
        <source>邮箱</source>
        <translation>Email</translation>
    </message>
    <message>
        <source>手机号或邮箱</source>
        <translation>Email or phone number</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Hint</translation>
    </message>
    <message>
        <source>账号密码不能为空!</source>
        <translation>Please input account and password</translation>
    </message>
    <message>
        <source>邮箱或手机号码不符合规范!</source>
        <translation>Invalid email or phone number!</translation>
    </message>
    <message>
        <source>请检查网络!</source>
        <translation>Please check network!</translation>
    </message>
    <message>
        <source>请求超时!</source>
        <translation>Request timeout!</translation>
    </message>
</context>
<context>
    <name>LuMediaServer</name>
    <message>
        <source>技术支持</source>
        <translation>Sales Engineer</translation>
    </message>
<message>
        <source>LuPanelStarList</source>
        <translation>LuPanelStarList</translation>
    </message>
</context>
<context>
    <name>LuPanelStarList</name>
    <message>
        <source>认证工程师专栏</source>
        <translation>Video Master</translation>
    </message>
<message>
        <source>LuPanelStarList</source>
        <translation>LuPanelStarList</translation>
    </message>
</context>
<context>
    <name>LuStarTreeWidget</name>
    <message>
        <source>认证工程师</source>
        <translation>Certified Engineer</translation>
    </message>
<message>
        <source>LuPanelStarList</source>
        <translation>LuPanelStarList</translation>
    </message>
    <message>
        <source>地区</source>
        <translation>Region</translation>
    </message>
    <message>
        <source>姓名</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>职位</source>
        <translation>Title</translation>
    </message>
</context>
<context>
    <name>MIDIDevice</name>
    <message>
        <source>MIDI Input is not available.</source>
        <translation>MIDI Input is not available.</translation>
    </message>
    <message>
        <source>Device is working correctly.</source>
        <translation>Device is working correctly.</translation>
    </message>
    <message>
        <source>MIDI Channel</source>
        <translation>MIDI Channel</translation>
    </message>
    <message>
        <source>Any</source>
        <translation>Any</translation>
    </message>
    <message>
        <source>Feedback Line</source>
        <translation>Feedback Line</translation>
    </message>
    <message>
        <source>None</source>
        <translation>None</translation>
    </message>
</context>
<context>
    <name>MIDIInput</name>
    <message>
        <source>This plugin provides input support for various MIDI devices.</source>
        <translation>This plugin provides input support for various MIDI devices.</translation>
    </message>
</context>
<context>
    <name>MIDIOutput</name>
    <message>
        <source>Microsoft GS Wavetable Synth</source>
        <translation>Microsoft GS Wavetable Synth</translation>
    </message>
    <message>
        <source>This plugin provides input support for various MIDI devices.</source>
        <translation>This plugin provides input support for various MIDI devices.</translation>
    </message>
</context>
<context>
    <name>MediaFileMetaProbe</name>
    <message>
        <source>无音频</source>
        <translation>No audio</translation>
    </message>
</context>
<context>
    <name>PreferenceSetting</name>
    <message>
        <source>皮肤：</source>
        <translation>Skin:</translation>
    </message>
    <message>
        <source>原版皮肤</source>
        <translation>Original skin</translation>
    </message>
    <message>
        <source>科技蓝</source>
        <translation>Technology blue</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>网络超时,请检查网络!</source>
        <translation>Network Timed Out, Please Check the Network!</translation>
    </message>
    <message>
        <source>手机未注册!</source>
        <translation>Telephone No register!</translation>
    </message>
    <message>
        <source>修改密码失败!</source>
        <translation>Change Password Faild!</translation>
    </message>
    <message>
        <source>修改密码成功!</source>
        <translation>Change Password Sucess!</translation>
    </message>
    <message>
        <source>短信服务故障!</source>
        <translation>Message Service Error!</translation>
    </message>
    <message>
        <source>手机已被注册!</source>
        <translation>Telephone has been registered!</translation>
    </message>
    <message>
        <source>登录失败!</source>
        <translation>Login Faild!</translation>
    </message>
    <message>
        <source>用户名或者密码错误!</source>
        <translation>Username or Password Error!</translation>
    </message>
    <message>
        <source>用户注册失败!</source>
        <translation>Registration Failed!</translation>
    </message>
    <message>
        <source>服务器错误!</source>
        <translation>Service Error!</translation>
    </message>
    <message>
        <source>邮箱已被注册!</source>
        <translation>Email has been registered!</translation>
    </message>
    <message>
        <source>邮箱未注册!</source>
        <translation>Email No register!</translation>
    </message>
    <message>
        <source>服务器错误,发送邮件失败!</source>
        <translation>Server Error, email send error!</translation>
    </message>
    <message>
        <source>无法识别的错误信息!</source>
        <translation>Unrecognized Error Message!</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Hint</translation>
    </message>
</context>
<context>
    <name>ResourceAddTipView</name>
    <message>
        <source>拖入视频、图片、音频文件到这里</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>ResourceView</name>
    <message>
        <source>不排列</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>文件大小（大-&gt;小）</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>文件大小（小-&gt;大）</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>文件名称（大-&gt;小）</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>文件名称（小-&gt;大）</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>添加日期（大-&gt;小）</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>添加日期（小-&gt;大）</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>询问</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>存在重复添加，是否覆盖所有?</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>是</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>否</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>文件导出</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>用默认应用打开</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>在文件夹中打开</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>重命名</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>复制</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>导出</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>还原</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>永久删除</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>移除文件夹</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>删除</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>查看</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>大图标</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>中图标</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>小图标</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>排列</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>修改名称</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>名称</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>确定</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>是否永久删除资源</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>导出路径选择</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>源文件不存在</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>目标文件夹中已有同名文件</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>拷贝失败</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>以下文件未导出:</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>ResourceViewPanel</name>
    <message>
        <source>关键字</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>首字母</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>标签</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>ScreenCalculationWidget</name>
    <message>
        <source>屏幕参数</source>
        <translation>Screen parameters</translation>
    </message>
    <message>
        <source>请选择厂家</source>
        <translation>Please select factory</translation>
    </message>
    <message>
        <source>请选择产品</source>
        <translation>Please select product</translation>
    </message>
    <message>
        <source>请选择</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>像素点间距(mm)：</source>
        <translation>Pixel pitch (mm):</translation>
    </message>
    <message>
        <source>像素密度(点/平方米)：</source>
        <translation>Pixel density (dot/m2) :</translation>
    </message>
    <message>
        <source>LED灯管：</source>
        <translation>LED:</translation>
    </message>
    <message>
        <source>面板分辨率：</source>
        <translation>Panel resolution:</translation>
    </message>
    <message>
        <source>可视角度：</source>
        <translation>Visual Angle:</translation>
    </message>
    <message>
        <source>整屏亮度(nits)：</source>
        <translation>Screen brightness (nits)</translation>
    </message>
    <message>
        <source>扫描方式：</source>
        <translation>Scanning type:</translation>
    </message>
    <message>
        <source>灰度等级：</source>
        <translation>Gray level:</translation>
    </message>
    <message>
        <source>刷新频率(Hz)：</source>
        <translation>Refresh frequency (Hz)</translation>
    </message>
    <message>
        <source>模组尺寸(mm)：</source>
        <translation>Module size (mm) :</translation>
    </message>
    <message>
        <source>箱体尺寸(mm)：</source>
        <translation>Box size (mm) :</translation>
    </message>
    <message>
        <source>箱体重量(Kg)</source>
        <translation>Box weight (Kg)</translation>
    </message>
    <message>
        <source>工作电压：</source>
        <translation>Working voltage:</translation>
    </message>
    <message>
        <source>平均功耗(W/平方)：</source>
        <translation>Average power consumption (W/ m2) :</translation>
    </message>
    <message>
        <source>最大功耗(W/平方)：</source>
        <translation>Maximum power (W/ m2) :</translation>
    </message>
    <message>
        <source>压铸铝</source>
        <translation>Aluminum</translation>
    </message>
</context>
<context>
    <name>FolderPropertyWidget</name>
    <message>
        <source>名称:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>资源数量:</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>LableSelectorWidget</name>
    <message>
        <source>添加标签</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>创建或搜索标签</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>存在标签</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>PropertyPanel</name>
    <message>
        <source>文件夹属性</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>资源属性</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>ResourceListPropertyWidget</name>
    <message>
        <source>添加标签</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>选中资源:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>个</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>ResourceMissingProperty</name>
    <message>
        <source>点击文件查看</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>ResourcePropertyWidget</name>
    <message>
        <source>添加标签</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>基本信息</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>尺寸</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>大小</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>类型</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>添加日期</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>路径</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>ClassificationManagerPanel</name>
    <message>
        <source>资源库</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>文件</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>新建库</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>打开</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>打开最近编辑的库</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>导入媒体资源</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>导入文件夹</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>打开其他资源库</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>资源库文件 (*.db)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>错误</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>打开工程错误</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>打开工程错误: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>选择资源文件</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>选择文件夹</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>询问</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>存在重复添加，是否覆盖所有?</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>是</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>否</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>ClassificationManagerView</name>
    <message>
        <source>所有</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>未分类</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>垃圾箱</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>文件夹</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>重命名</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>删除</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>清空</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>还原</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>修改名称</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>名称</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>确定</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>询问</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>是否永久删除资源</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>ClassificationWidgetFolderManager</name>
    <message>
        <source>文件夹</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>新建文件夹</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>CreateDbWidget</name>
    <message>
        <source>确定</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>创建资源库</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>浏览</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>资源库名称:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>资源库路径:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>创建资源库失败: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>选择资源库路径</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>资源库名称不能为空，不能包含 / \ : 且不能以 . 开头</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>资源库路径必须是已存在的文件夹</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>ImportResourceProgressBar</name>
    <message>
        <source>取消导入</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>正在导入文件 </source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>MRMSystem</name>
    <message>
        <source>媒体资源管理</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>选择库</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>资源库文件 (*.db)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>选择资源文件</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>选择文件夹</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>MRMSystemPanel</name>
    <message>
        <source>此功能需要登录后使用,请登录</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>登录</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>创建资源库</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>SqliteCommand</name>
    <message>
        <source>资源库文件不存在: %1</source>
        <translation>Library file does not exist: %1</translation>
    </message>
    <message>
        <source>无法添加列 %1: 未知的约束 %2</source>
        <translation>Cannot add column %1: unknown constraint %2</translation>
    </message>
</context>
<context>
    <name>SystemSettingsWidget</name>
    <message>
        <source>禁用U盘可执行文件</source>
        <translation>Disable USB disk executable file</translation>
    </message>
    <message>
        <source>禁止拷贝文件到U盘</source>
        <translation>Copy file into USB disk Forbidded</translation>
    </message>
    <message>
        <source>文件夹EXE病毒查杀修复工具</source>
        <translation>Folder EXE virus fix tool</translation>
    </message>
    <message>
        <source>U盘文件夹病毒专杀工具</source>
        <translation>USB disk folder virus fix tool</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Hint</translation>
    </message>
    <message>
        <source>重新插入U盘后生效</source>
        <translation>Please replug USB disk to take effect</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>U盘写保护设置未能保存，可能需要管理员权限。</source>
        <translation>The USB write protection setting could not be saved; administrator rights may be needed.</translation>
    </message>
    <message>
        <source>未找到病毒修复工具：%1</source>
        <translation>Virus repair tool not found: %1</translation>
    </message>
    <message>
        <source>病毒修复工具无法启动：%1</source>
        <translation>The virus repair tool could not be started: %1</translation>
    </message>
</context>
<context>
    <name>myThread</name>
    <message>
        <source>无法访问目标主机</source>
        <translation>Destination host unreachable</translation>
    </message>
    <message>
        <source>请求超时 (icmp_seq=%1)。</source>
        <translation>Request timed out (icmp_seq=%1).</translation>
    </message>
</context>
<context><name>LuGetbackPasswordDlg</name><message><source>重置密码</source><translation>Reset password</translation></message><message><source>手机号或邮箱</source><translation>Email or phone number</translation></message><message><source>验证码</source><translation>Verification code</translation></message><message><source>短信验证(邮箱不需要)</source><translation>SMS code(email no need)</translation></message><message><source>获取验证码</source><translation>Get SMS code</translation></message><message><source>密码重置</source><translation>Reset password</translation></message><message><source>邮箱</source><translation>Email</translation></message><message><source>提示</source><translation>Hint</translation></message><message><source>请输入邮箱或电话号码！</source><translation>Please input email or phone number!</translation></message><message><source>邮箱无需获取验证码!</source><translation>Email no need to get verification code!</translation></message><message><source>邮箱或者手机号码不符合规范!</source><translation>Invalid email or phone number!</translation></message><message><source>验证码错误!</source><translation>Wrong verificaition code!</translation></message><message><source>请输入电话号码！</source><translation>Please input phone number!</translation></message><message><source>验证码不匹配!</source><translation>Wrong verification code!</translation></message><message><source>短信验证码不能为空!</source><translation>Empty SMS code!</translation></message><message><source>短信验证码输入不正确!</source><translation>Wrong SMS code!</translation></message><message><source>邮件已发送,请检查邮箱并修改密码!</source><translation>Email has been sent, please check your email to change the password!</translation></message><message><source>请检查网络!</source><translation>Please check network!</translation></message><message><source>请求超时!</source><translation>Request timeout!</translation></message></context><context><name>LuRegisterDlg</name><message><source>注册账号</source><translation>Register account</translation></message><message><source>手机号或邮箱</source><translation>Email or phone number</translation></message><message><source>播控师姓名(可生成专属名称)</source><translation>User name (private name)</translation></message><message><source>公司名称</source><translation>Company</translation></message><message><source>输入密码</source><translation>Password</translation></message><message><source>再次输入密码</source><translation>Repeat password</translation></message><message><source>验证码</source><translation>Verification code</translation></message><message><source>短信验证(邮箱不需要)</source><translation>SMS code(email no need to verify)</translation></message><message><source>获取验证码</source><translation>Get SMS code</translation></message><message><source>立即注册</source><translation>Register</translation></message><message><source>邮箱</source><translation>Email</translation></message><message><source>手机或邮箱</source><translation>Phone or Email</translation></message><message><source>播控师</source><translation>Video Master</translation></message><message><source>音响师</source><translation>Audio Master</translation></message><message><source>灯光师</source><translation>Light Master</translation></message><message><source>音视频工程师</source><translation>Audio Video Engineer</translation></message><message><source>灯光助理</source><translation>Light Assistant</translation></message><message><source>其他</source><translation>Others</translation></message><message><source>提示</source><translation>Hint</translation></message><message><source>请输入邮箱或者手机号码!</source><translation>Email or phone number is empty!</translation></message><message><source>邮箱无需获取验证码!</source><translation>Email no need to get verification code!</translation></message><message><source>邮箱或者手机号码不符合规范!</source><translation>Invalid email or phone number!</translation></message><message><source>验证码错误!</source><translation>Wrong verification code!</translation></message><message><source>请输入完整信息！</source><translation>Please complete information!</translation></message><message><source>密码不匹配!</source><translation>Password error</translation></message><message><source>手机验证码不能为空!</source><translation>Empty SMS code!</translation></message><message><source>手机验证码错误!</source><translation>Wrong SMS code!</translation></message><message><source>激活邮件已发送,请检查邮箱予以激活!</source><translation>Email has been sent, please check your email to activate!</translation></message><message><source>注册成功!</source><translation>Register successfully!</translation></message><message><source>请检查网络!</source><translation>Please check network!</translation></message><message><source>请求超时!</source><translation>Request timeout!</translation></message></context><context><name>LuResetPasswordDlg</name><message><source>修改密码</source><translation>Change password</translation></message><message><source>输入新密码</source><translation>Input new password</translation></message><message><source>重新输入新密码</source><translation>Input new password again</translation></message><message><source>确认修改</source><translation>Confirm</translation></message><message><source>提示</source><translation>Hint</translation></message><message><source>密码不能为空!</source><translation>Password cannot be empty!</translation></message><message><source>密码不匹配!</source><translation>Invalid password</translation></message><message><source>修改失败!</source><translation>Change password failed!</translation></message><message><source>请求超时!</source><translation>Request timeout!</translation></message></context><context><name>LuSmsCode</name><message><source>获取验证码</source><translation>Get SMS code</translation></message><message><source>秒</source><translation>Seconds</translation></message></context><context><name>ScreenCalculationWidget</name><message><source>保存屏幕</source><translation>Save</translation></message><message><source>删除屏幕</source><translation>Delete</translation></message><message><source>屏幕类型：</source><translation>Screen type:</translation></message><message><source>自定义</source><translation>Custom</translation></message><message><source>设备配置</source><translation>Device settings</translation></message><message><source>内部录入</source><translation>Import</translation></message><message><source>像素点间距(毫米)：</source><translation>Pixel pitch (mm):</translation></message><message><source>屏幕尺寸(米)：</source><translation>Screen size (m) :</translation></message><message><source>宽</source><translation>Width</translation></message><message><source>高</source><translation>Height</translation></message><message><source>共</source><translation>total</translation></message><message><source>平方米</source><translation>m2</translation></message><message><source>发送卡：</source><translation>Sending card:</translation></message><message><source>点</source><translation>Point</translation></message><message><source>箱体类型：</source><translation>Box type:</translation></message><message><source>箱体类型(厘米)：</source><translation>Box type (cm) :</translation></message><message><source>选择发送卡：</source><translation>Sending card:</translation></message><message><source>230万点</source><translation>2.3 million pixels</translation></message><message><source>130万点</source><translation>1.3 million pixels</translation></message><message><source>最大宽度(像素)</source><translation>Maximum width (pixel)</translation></message><message><source>对应高度(像素)</source><translation>Corresponding height (pixel)</translation></message><message><source>最大高度(像素)</source><translation>Maximum height (pixel)</translation></message><message><source>对应宽度(像素)</source><translation>Corresponding width (pixel)</translation></message><message><source>计算</source><translation>Calculate</translation></message><message><source>相关设备</source><translation>Related equipment</translation></message><message><source>箱体个数：</source><translation>Cabinet quantities:</translation></message><message><source>块</source><translation>Piece</translation></message><message><source>分辨率：</source><translation>Resolution:</translation></message><message><source>主电源：</source><translation>Main power:</translation></message><message><source>条</source><translation>Line</translation></message><message><source>一根长电源带</source><translation>Long power belt </translation></message><message><source>块屏</source><translation> Screen</translation></message><message><source>最大功率：</source><translation>Maximum power:</translation></message><message><source>千瓦</source><translation>kw</translation></message><message><source>（千瓦/平方米）</source><translation>(kw/m2)</translation></message><message><source>发送卡(按点对点计算)：</source><translation>Sending card ( point to point) :</translation></message><message><source>个</source><translation>number</translation></message><message><source>75CM背架：</source><translation>75CM back rack:</translation></message><message><source>片</source><translation>Piece</translation></message><message><source>连接片：</source><translation>Connecting plate:</translation></message><message><source>短螺丝：</source><translation>Short screw:</translation></message><message><source>颗</source><translation>Piece</translation></message><message><source>长螺丝：</source><translation>Long screw:</translation></message><message><source>对</source><translation>Pair</translation></message><message><source>主网线：</source><translation>Main network cable:</translation></message><message><source>条（不含回路）</source><translation>Line (no loop)</translation></message><message><source>最小值</source><translation>Minimum</translation></message><message><source>*本计算公式数据仅供参考,如有误差本公司不承担任何责任</source><translation>*The results are for reference only; the company takes no responsibility for any error</translation></message><message><source>提示</source><translation>Hint</translation></message><message><source>输入尺寸不规范，计算会有错误。</source><translation>Input size is not standard that will cause calculation error.</translation></message><message><source>箱体类型</source><translation>Box type</translation></message><message><source>发送卡点数:</source><translation>Sending card points:</translation></message><message><source>CM背架：</source><translation>CM back rack:</translation></message><message><source>屏</source><translation>Screen</translation></message></context><context><name>DecodeShowSendCardPlan</name><message><source>卡</source><translation>Card</translation></message></context><context><name>DeviceSetting</name><message><source>设备配置</source><translation>Configuration</translation></message><message><source>背架(CM)：</source><translation>Back rack(CM):</translation></message><message><source>发送卡：</source><translation>Sending card:</translation></message><message><source>大(230w)</source><translation>Large (230 w)</translation></message><message><source>小(130w)</source><translation>Small (130 w)</translation></message><message><source>确定</source><translation>OK</translation></message><message><source>退出</source><translation>Exit</translation></message></context><context><name>DecodeTestChart</name><message><source>生成测试图</source><translation>Generate test picture</translation></message><message><source>模式选择</source><translation>Mode</translation></message><message><source>色条</source><translation>Color Bar</translation></message><message><source>渐变</source><translation>Fade</translation></message><message><source>棋盘格</source><translation>Checkerboard</translation></message><message><source>奇</source><translation>Odd</translation></message><message><source>偶</source><translation>Even</translation></message><message><source>添加</source><translation>Add</translation></message><message><source>像素</source><translation>Pixels</translation></message><message><source>分辨率</source><translation>Resolution</translation></message><message><source>宽</source><translation>Width</translation></message><message><source>高</source><translation>Height</translation></message><message><source>行列</source><translation>Size</translation></message><message><source>行</source><translation>Row</translation></message><message><source>列</source><translation>Column</translation></message><message><source>序号</source><translation>Number</translation></message><message><source>模式</source><translation>Mode</translation></message><message><source>大小</source><translation>Size</translation></message><message><source>外边框</source><translation>Outside border</translation></message><message><source>线宽</source><translation>Line width</translation></message><message><source>圆</source><translation>Circle</translation></message><message><source>半径</source><translation>Radius</translation></message><message><source>对角线</source><translation>Diagonal</translation></message><message><source>LOGO模式</source><translation>LOGO</translation></message><message><source>上传Logo(建议使用透明背景)</source><translation>Upload Logo(recommend transparent background)</translation></message><message><source>缩放</source><translation>Zoom</translation></message><message><source>透明度</source><translation>Opacity</translation></message><message><source>横向</source><translation>Horizontal</translation></message><message><source>纵向</source><translation>Vertical</translation></message><message><source>编号</source><translation>Number</translation></message><message><source>自定义文字</source><translation>Custom text</translation></message><message><source>箱体个数</source><translation>LED boxes</translation></message><message><source>字母模式</source><translation>Alphabet</translation></message><message><source>数字模式</source><translation>Number</translation></message><message><source>数字左右</source><translation>Number Left-to-right</translation></message><message><source>数字上下</source><translation>Number Up-to-down</translation></message><message><source>数字反转</source><translation>Number Reverted</translation></message><message><source>数字左上右下</source><translation>Number Upper-left-to-bottom-right</translation></message><message><source>显示LOGO</source><translation>Show LOGO</translation></message><message><source>显示编号</source><translation>Show number</translation></message><message><source>亮度</source><translation>Brightness</translation></message><message><source>选择图像</source><translation>Select Picture</translation></message><message><source>彩色模式</source><translation>Colours mode</translation></message><message><source>纯色模式</source><translation>Pure color mode</translation></message></context><context><name>PriviewWidget</name><message><source>保存！</source><translation>Save!</translation></message><message><source>保存成功！</source><translation>Sucess!</translation></message><message><source>保存失败！</source><translation>Save failed!</translation></message></context><context><name>drawTestChart</name><message><source>分辨率:%1 %2 箱体个数：%3个</source><translation>Resolution:%1 %2 Box Number: %3</translation></message><message><source>分辨率:%1 %2</source><translation>Resolution:%1 %2</translation></message><message><source>箱体个数：%1个</source><translation>Box Number: %1</translation></message></context><context>
    <name>FieldCalculationWidget</name>
    <message>
        <source>1.已知半径R和角度n，求弧长L.</source>
        <translation>1.The radius R and the angle n are known, and the arc length L is obtained. </translation>
    </message>
    <message>
        <source>2.已知半径R和弧长L，求角度n.</source>
        <translation>2. Given radius R and arc length L, find Angle n.</translation>
    </message>
    <message>
        <source>3.已知半径L和角度n，求弧长R.</source>
        <translation>3. Given radius L and Angle n, calculate arc length R.</translation>
    </message>
    <message>
        <source>4.已知半径R和角度n，求弦长C.</source>
        <translation>4. Given radius R and Angle n, find chord length C.</translation>
    </message>
    <message>
        <source>5.已知半径R和弦长C，求角度n.</source>
        <translation>5. Given radius R and chord length C, find Angle n.</translation>
    </message>
    <message>
        <source>6.已知弦长C和角度n，求半径R.</source>
        <translation>6. Given the string length C and the Angle n, find the radius R.</translation>
    </message>
    <message>
        <source>7.已知弦长C和弧高H，求半径R.</source>
        <translation>7. Given the chord length C and arc height H, calculate the radius R.</translation>
    </message>
    <message>
        <source>8.已知半径R和弦长C，求弧高H.</source>
        <translation>8. Given radius R and chord length C, calculate arc height H.</translation>
    </message>
    <message>
        <source>9.已知半径R和弧高H，求弦长C.</source>
        <translation>9. Given radius R and arc height H, calculate chord length C.</translation>
    </message>
    <message>
        <source>10.已知高度AD和顶角A,求底边BC.</source>
        <translation>10. Given the height AD and the Angle A, find the base BC.</translation>
    </message>
    <message>
        <source>项目：</source>
        <translation>Project:</translation>
    </message>
    <message>
        <source>已知半径R和角度n，求弧长L.</source>
        <translation>The radius R and the Angle n, calculate the arc length L.</translation>
    </message>
    <message>
        <source>公式：</source>
        <translation>Formula:</translation>
    </message>
    <message>
        <source>计算面板</source>
        <translation>Calculation panel</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>请输入</source>
        <translation>Please input:</translation>
    </message>
    <message>
        <source>示意图：</source>
        <translation>sketch map:</translation>
    </message>
</context>
<context>
    <name>ScreenBlendCalc</name>
    <message>
        <source>投影融合计算(只针对1xN水平融合)</source>
        <translation>Projection fusion calculation (only for 1xN level fusion)</translation>
    </message>
    <message>
        <source>宽    高</source>
        <translation>width    height</translation>
    </message>
    <message>
        <source>屏幕尺寸（米）：</source>
        <translation>Screen size (m):</translation>
    </message>
    <message>
        <source>每台投影机分辨率：</source>
        <translation>Resolution of each projector:</translation>
    </message>
    <message>
        <source>影片总分辨率：</source>
        <translation>Total resolution of movie:</translation>
    </message>
    <message>
        <source>每台投影投射范围（米）：</source>
        <translation>Projection range (m)</translation>
    </message>
    <message>
        <source>需要投影机（台）：</source>
        <translation>Projector number:</translation>
    </message>
    <message>
        <source>融合带宽度（米）：</source>
        <translation>Band width of fusion (m) :</translation>
    </message>
    <message>
        <source>融合带比例：</source>
        <translation>Fusion band ratio:</translation>
    </message>
</context>
<context>
    <name>ScreenResCalc</name>
    <message>
        <source>窗口分辨率计算</source>
        <translation>Window resolution calculate</translation>
    </message>
    <message>
        <source>服务器输出路数</source>
        <translation>Output Channel</translation>
    </message>
    <message>
        <source>(标准1920*1080)</source>
        <translation>(Standard 1920*1080)</translation>
    </message>
    <message>
        <source>按屏幕尺寸点对点</source>
        <translation>screen size (point to point)</translation>
    </message>
    <message>
        <source>服务器输出分辨率：</source>
        <translation>Output resolution:</translation>
    </message>
    <message>
        <source>宽</source>
        <translation>Width</translation>
    </message>
    <message>
        <source>像素</source>
        <translation>Pixel</translation>
    </message>
    <message>
        <source>高</source>
        <translation>Height</translation>
    </message>
    <message>
        <source>开窗计算方式：</source>
        <translation>Window calculation method</translation>
    </message>
    <message>
        <source>按实际尺寸</source>
        <translation>Real size</translation>
    </message>
    <message>
        <source>按实际像素</source>
        <translation>Real pixel</translation>
    </message>
    <message>
        <source>大屏尺寸：</source>
        <translation>Screen size:</translation>
    </message>
    <message>
        <source>开窗尺寸：</source>
        <translation>Window size:</translation>
    </message>
    <message>
        <source>米</source>
        <translation>m</translation>
    </message>
    <message>
        <source>服务器开窗分辨率：</source>
        <translation>Server window resolution:</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;b&gt;功能说明&lt;/b&gt;：由于服务器输出总分辨率与LED大屏幕总分辨率不一致，使用本功能，可以根据LED大屏幕上开窗口的尺寸/分辨率，计算服务器软件内部设置的窗口分辨率，实现正确的画面输出。&lt;/p&gt;&lt;p&gt;&lt;b&gt;计算公式&lt;/b&gt;：服务器开窗分辨率 = 服务器输出总分辨率 * 窗口尺寸 / 大屏尺寸&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;b&gt;Function&lt;/b&gt;: the server's total output resolution differs from the LED screen's total resolution. From the size or resolution of a window opened on the LED screen this computes the window resolution to set inside the server software, so the picture is output correctly.&lt;/p&gt;&lt;p&gt;&lt;b&gt;Formula&lt;/b&gt;: server window resolution = server total output resolution * window size / screen size&lt;/p&gt;</translation>
    </message>
    <message>
        <source>大屏像素：</source>
        <translation>Screen pixel:</translation>
    </message>
    <message>
        <source>开窗像素：</source>
        <translation>Window pixel:</translation>
    </message>
</context>
<context>
    <name>ScreenWidget</name>
    <message>
        <source>屏幕计算</source>
        <translation>Screen Calculate</translation>
    </message>
    <message>
        <source>窗口分辨率计算</source>
        <translation>Window Resolution Calculate</translation>
    </message>
    <message>
        <source>投影拼接融合计算</source>
        <translation>Projection splcing fusion calculate</translation>
    </message>
</context>
<context>
    <name>LuMediaServerContentItem</name>
    <message>
        <source>LuPanelContentItem</source>
        <translation>LuPanelContentItem</translation>
    </message>
</context>
<context>
    <name>LuPanelContentItem</name>
    <message>
        <source>LuPanelContentItem</source>
        <translation>LuPanelContentItem</translation>
    </message>
</context>
<context>
    <name>LuServerPersonItem</name>
    <message>
        <source>名字</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>国家</source>
        <translation>Country</translation>
    </message>
    <message>
        <source>邮箱</source>
        <translation>Email</translation>
    </message>
    <message>
        <source>电话</source>
        <translation>Phone</translation>
    </message>
    <message>
        <source>微信号</source>
        <translation>WeChat</translation>
    </message>
    <message>
        <source>WhatsApp</source>
        <translation>WhatsApp</translation>
    </message>
</context>
<context>
    <name>LuMacroCmdlineWidget</name>
    <message>
        <source>指令</source>
        <translation>Command</translation>
    </message>
    <message>
        <source>备注</source>
        <translation>Note</translation>
    </message>
</context>
<context>
    <name>LuMacroItemWidget</name>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>宏 %1</source>
        <translation>Macro %1</translation>
    </message>
</context>
<context>
    <name>LuMacroListWidget</name>
    <message>
        <source>全选/全不选</source>
        <translation>Select All/Unselect All</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>宏</source>
        <translation>Macro</translation>
    </message>
    <message>
        <source>新建宏</source>
        <translation>New Macro</translation>
    </message>
    <message>
        <source>删除宏</source>
        <translation>Delete Macro</translation>
    </message>
    <message>
        <source>导入宏</source>
        <translation>Import Macro</translation>
    </message>
    <message>
        <source>导出宏</source>
        <translation>Export Macro</translation>
    </message>
    <message>
        <source>telnet发送</source>
        <translation>Send over telnet</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Hint</translation>
    </message>
    <message>
        <source>控制台未连接</source>
        <translation>The console is not connected</translation>
    </message>
    <message>
        <source>宏文件读取失败：%1</source>
        <translation>The macro file could not be read: %1</translation>
    </message>
    <message>
        <source>导出宏文件</source>
        <translation>Export Macro File</translation>
    </message>
    <message>
        <source>请勾选需要导出的宏</source>
        <translation>Please Check the Marco Need to be Exported</translation>
    </message>
    <message>
        <source>宏文件保存失败：%1</source>
        <translation>The macro file could not be saved: %1</translation>
    </message>
    <message>
        <source>导入宏文件</source>
        <translation>Import Macro File</translation>
    </message>
    <message>
        <source>宏文件(*.xml)</source>
        <translation>Macro File (*.xml)</translation>
    </message>
    <message>
        <source>请先登录用户</source>
        <translation>Please log in to the console first</translation>
    </message>
</context>
<context>
    <name>LuMacroInfoDelegate</name>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
</context>
<context>
    <name>LuMacroInfoWidget</name>
    <message>
        <source>Go(手动跳转)</source>
        <translation>Go</translation>
    </message>
    <message>
        <source>Follow(跟随)</source>
        <translation>Follow</translation>
    </message>
    <message>
        <source>表格模式</source>
        <translation>Table Mode</translation>
    </message>
    <message>
        <source>编程模式</source>
        <translation>Code Mode</translation>
    </message>
    <message>
        <source>CLI(鼠标左右键触发)</source>
        <translation>CLI(Triggered by Left or Right Click)</translation>
    </message>
    <message>
        <source>Timing(时序)</source>
        <translation>Timing</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>添加命令行</source>
        <translation>Add Command Line</translation>
    </message>
    <message>
        <source>telnet命令行</source>
        <translation>telnet Command Line</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>telnet发送</source>
        <translation>Send over telnet</translation>
    </message>
    <message>
        <source>telnet帮助</source>
        <translation>telnet Help</translation>
    </message>
    <message>
        <source>名称:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>Serial Number</translation>
    </message>
    <message>
        <source>命令</source>
        <translation>Command</translation>
    </message>
    <message>
        <source>模式</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>备注</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>跳过</source>
        <translation>Skip</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Operation</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
    <message>
        <source>删除命令行</source>
        <translation>Delete Command Line</translation>
    </message>
    <message>
        <source>复制命令行</source>
        <translation>Copy Command Line</translation>
    </message>
    <message>
        <source>粘贴命令行</source>
        <translation>Paste Command Line</translation>
    </message>
    <message>
        <source>粘贴宏</source>
        <translation>Paste Macro</translation>
    </message>
    <message>
        <source>粘贴行数与复制行数不一致，不允许粘贴.</source>
        <translation>The number of lines to paste differs from the number copied; they cannot be pasted.</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Hint</translation>
    </message>
    <message>
        <source>控制台未连接</source>
        <translation>The console is not connected</translation>
    </message>
</context>
<context>
    <name>LuMacrolineDelayEditDialog</name>
    <message>
        <source>模式编辑</source>
        <translation>Mode Editing</translation>
    </message>
    <message>
        <source>Go(手动跳转)</source>
        <translation>Go</translation>
    </message>
    <message>
        <source>Follow(跟随)</source>
        <translation>Follow</translation>
    </message>
    <message>
        <source>Delay(延时)</source>
        <translation>Delay</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>值</source>
        <translation>Value</translation>
    </message>
</context>
<context>
    <name>LuMacrolineDialogs</name>
    <message>
        <source>确定</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>LuMacrolineDisableEditDialog</name>
    <message>
        <source>跳过</source>
        <translation>Jump</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
</context>
<context>
    <name>LuMacrolineFuncWidget</name>
    <message>
        <source>插入上方</source>
        <translation>Insert Above</translation>
    </message>
    <message>
        <source>插入下方</source>
        <translation>Insert Below</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
</context>
<context>
    <name>LuMacrolineInfoEditDialog</name>
    <message>
        <source>宏备注编辑</source>
        <translation>Edit Macro Note</translation>
    </message>
    <message>
        <source>备注</source>
        <translation>Note</translation>
    </message>
</context>
<context>
    <name>LuMacrolineTextEditDialog</name>
    <message>
        <source>宏指令编辑</source>
        <translation>Edit Macro Command</translation>
    </message>
</context>
<context>
    <name>LuMacroWidget</name>
    <message>
        <source>此功能需要登录后使用,请登录</source>
        <translation>This Function Needs to be Used After Login, Please Login</translation>
    </message>
    <message>
        <source>登录</source>
        <translation>Login</translation>
    </message>
    <message>
        <source>宏编辑</source>
        <translation>Macro Editing</translation>
    </message>
    <message>
        <source>宏信息</source>
        <translation>Macro Info</translation>
    </message>
    <message>
        <source>宏共享</source>
        <translation>Macro Share</translation>
    </message>
    <message>
        <source>telnet</source>
        <translation>telnet</translation>
    </message>
    <message>
        <source>宏共享页面不在管理员账户下显示，请以普通用户身份运行本程序后使用。</source>
        <translation>The macro sharing page is not shown for the administrator account. Run the program as an ordinary user to use it.</translation>
    </message>
    <message>
        <source>宏下载</source>
        <translation>Macro Download</translation>
    </message>
    <message>
        <source>宏文件下载失败</source>
        <translation>The macro file download failed</translation>
    </message>
    <message>
        <source>询问</source>
        <translation>Question</translation>
    </message>
    <message>
        <source>下载完成，是否导入宏文件？</source>
        <translation>Download complete. Import the macro file?</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>LuTelnetConnectDlg</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Hint</translation>
    </message>
    <message>
        <source>host/ip 不能为空</source>
        <translation>Host/IP must not be empty</translation>
    </message>
</context>
<context>
    <name>LuTelnetLogin</name>
    <message>
        <source>登录</source>
        <translation>Login</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>账号</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>账号和密码不能包含双引号或控制字符</source>
        <translation>The account and password may not contain double quotes or control characters</translation>
    </message>
    <message>
        <source>登录失败</source>
        <translation>Login failed</translation>
    </message>
</context>
<context>
    <name>LuTelnetWidget</name>
    <message>
        <source>MA名称/IP:</source>
        <translation>MA Name/IP:</translation>
    </message>
    <message>
        <source>端口:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>账号:</source>
        <translation>Account:</translation>
    </message>
    <message>
        <source>密码:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>连接</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Hint</translation>
    </message>
    <message>
        <source>名称/ip不能为空</source>
        <translation>Name/IP must not be empty</translation>
    </message>
    <message>
        <source>账号和密码不能包含双引号或控制字符</source>
        <translation>The account and password may not contain double quotes or control characters</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>连接错误</source>
        <translation>Connection error</translation>
    </message>
    <message>
        <source>登录失败</source>
        <translation>Login failed</translation>
    </message>
    <message>
        <source>已登出</source>
        <translation>Logged out</translation>
    </message>
    <message>
        <source>登录成功</source>
        <translation>Login succeeded</translation>
    </message>
</context>
</TS>
