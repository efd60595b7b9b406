<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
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
</context>
<context>
    <name>LASettingDialog</name>
    <message>
        <source>皮肤</source>
        <translation>Skin</translation>
    </message>
</context>
<context>
    <name>PlaceholderPage</name>
    <message>
        <source>此页面尚未开放</source>
        <translation>This page is not available yet</translation>
    </message>
</context>
</TS>
