#!/usr/bin/env python3
"""Fills English translations into the .ts after lupdate, from a table of
(context, source) -> English kept here. Entries already translated stay.
Usage: scripts/fill-translations.py src/Resources/qm/lumaretassist_en.ts"""
import sys
import xml.etree.ElementTree as ET

# context "*" applies to every context.
TABLE = {
    ("*", "提示"): "Hint",
    ("*", "确定"): "Yes",
    ("*", "取消"): "Cancel",
    ("DecodeToolClass", "关于/登录"): "About/login",
    ("DecodeToolClass", "技术支持"): "Sales Engineer",
    ("DecodeToolClass", "认证工程师专栏"): "Video Master",
    ("DecodeToolClass", "认证工程师"): "Certified Engineer",
    ("DecodePingIPWidget", "IP地址："): "IP address:",
    ("DecodePingIPWidget", "清空"): "Clear",
    ("DecodePingIPWidget", "测试"): "Test",
    ("DecodePingIPWidget", "停止"): "Stop",
    ("DecodePingIPWidget", "网络测试成功!"): "Network test successful!",
    ("DecodePingIPWidget", "网络测试失败!"): "Network test failed!",
    ("DecodePingIPWidget", "请输入完整的IP地址"): "Please enter a complete IP address",
    ("myThread", "无法访问目标主机"): "Destination host unreachable",
    ("myThread", "请求超时 (icmp_seq=%1)。"): "Request timed out (icmp_seq=%1).",
    ("SystemSettingsWidget", "禁用U盘可执行文件"): "Disable USB disk executable file",
    ("SystemSettingsWidget", "禁止拷贝文件到U盘"): "Copy file into USB disk Forbidded",
    ("SystemSettingsWidget", "文件夹EXE病毒查杀修复工具"): "Folder EXE virus fix tool",
    ("SystemSettingsWidget", "U盘文件夹病毒专杀工具"): "USB disk folder virus fix tool",
    ("SystemSettingsWidget", "确定"): "Ok",
    ("SystemSettingsWidget", "重新插入U盘后生效"): "Please replug USB disk to take effect",
    ("SystemSettingsWidget", "U盘写保护设置未能保存，可能需要管理员权限。"):
        "The USB write protection setting could not be saved; administrator rights may be needed.",
    ("DecodeShowEDIDImage", "EDID设置指南"): "EDID Setting guide",
    ("DecodeShowEDIDImage", "关闭"): "Close",
    ("DecodeShowEDIDImage", "管理EDID"): "MEDID management",
    ("PreferenceSetting", "皮肤："): "Skin:",
    ("PreferenceSetting", "原版皮肤"): "Original skin",
    ("PreferenceSetting", "科技蓝"): "Technology blue",
    ("LuIpPartLineEdit", "FF"): "FF",
    ("LuIpAddrEdit", ":"): ":",
    ("LASettingDialog", "皮肤"): "Skin",
    ("LuLoginDlg", "登录"): "Sign in",
    ("LuLoginDlg", "注册账号"): "Register",
    ("LuLoginDlg", "忘记密码"): "Forget Password",
    ("LuLoginDlg", "直接使用Lumadesk"): "Enter Directly",
    ("LuLoginDlg", "邮箱"): "Email",
    ("LuLoginDlg", "手机号或邮箱"): "Email or phone number",
    ("LuLoginDlg", "密码"): "Password",
    ("LuLoginDlg", "账号密码不能为空!"): "Please input account and password",
    ("LuLoginDlg", "邮箱或手机号码不符合规范!"): "Invalid email or phone number!",
    ("LuLoginDlg", "请检查网络!"): "Please check network!",
    ("LuLoginDlg", "请求超时!"): "Request timeout!",
    ("*", "无法识别的错误信息!"): "Unrecognized Error Message!",
    ("*", "网络超时,请检查网络!"): "Network Timed Out, Please Check the Network!",
    ("*", "手机未注册!"): "Telephone No register!",
    ("*", "修改密码失败!"): "Change Password Faild!",
    ("*", "修改密码成功!"): "Change Password Sucess!",
    ("*", "短信服务故障!"): "Message Service Error!",
    ("*", "手机已被注册!"): "Telephone has been registered!",
    ("*", "登录失败!"): "Login Faild!",
    ("*", "用户名或者密码错误!"): "Username or Password Error!",
    ("*", "用户注册失败!"): "Registration Failed!",
    ("*", "服务器错误!"): "Service Error!",
    ("*", "邮箱已被注册!"): "Email has been registered!",
    ("*", "邮箱未注册!"): "Email No register!",
    ("*", "服务器错误,发送邮件失败!"): "Server Error, email send error!",
    ("DecodeThread", "不支持文件解码:"): "File decoding is not supported:",
    ("DecodeThread", "Lumaret优化"): "LumaretOpt",
    ("DecodeThread", "_高质量"): "_High quality",
    ("DecodeThread", "_透明"): "_ transparent",
    ("DecodeThread", "Q"): "Q",
    ("MediaFileMetaProbe", "无音频"): "No audio",
    ("DecodeOperatorWidget", "添加文件"): "Add File",
    ("DecodeOperatorWidget", "添加文件夹"): "Add Folder",
    ("DecodeOperatorWidget", "删除文件"): "Delete file",
    ("DecodeOperatorWidget", "清空"): "Clear",
    ("DecodeOperatorWidget", "输出文件夹："): "Output path:",
    ("DecodeOperatorWidget", "更改"): "Change",
    ("DecodeOperatorWidget", "视频：编码格式"): "Video Codec:",
    ("DecodeOperatorWidget", "编码质量"): "Coded Quality ",
    ("DecodeOperatorWidget", "码率(Mbps)"): "Bitate (Mbps)",
    ("DecodeOperatorWidget", "音频：编码格式"): "Audio Codec:",
    ("DecodeOperatorWidget", "采样率"): "Sample rate",
    ("DecodeOperatorWidget", "码率"): "Bitrate",
    ("DecodeOperatorWidget", "限制输出分辨率"): "Output resolution limited",
    ("DecodeOperatorWidget", "(低于该设置保持不变，长或宽高于该设置保持原比例等比缩小)"): "(Lower then the setting, keep aspect ratio.)",
    ("DecodeOperatorWidget", "转码优化"): "Transcode",
    ("DecodeOperatorWidget", "路径"): "Path",
    ("DecodeOperatorWidget", "编码格式"): "Coded Format",
    ("DecodeOperatorWidget", "分辨率"): "Resolution",
    ("DecodeOperatorWidget", "时长"): "Length",
    ("DecodeOperatorWidget", "状态"): "Status",
    ("DecodeOperatorWidget", "转码成功"): "Success",
    ("DecodeOperatorWidget", "未转码"): "Waiting Transition",
    ("DecodeOperatorWidget", "不支持该文件:"): "Not supported:",
    ("DecodeOperatorWidget", "删除"): "Delete",
    ("DecodeOperatorWidget", "H.264 (推荐)"): "H.264 (Recommended)",
    ("DecodeOperatorWidget", "HAP (播放延迟极小，但视频尺寸极大)"): "HAP (Fast but large)",
    ("DecodeOperatorWidget", "复制"): "Copy",
    ("DecodeOperatorWidget", "无视频 (只导出音频)"): "No Video (Audio Only)",
    ("DecodeOperatorWidget", "质量优先"): "Quality",
    ("DecodeOperatorWidget", "流畅优先(推荐)"): "Fast (Recommended)",
    ("DecodeOperatorWidget", "自定义"): "Customize",
    ("DecodeOperatorWidget", "透明通道HAP"): "HAP alpha",
    ("DecodeOperatorWidget", "普通HAP(推荐)"): "Normal HAP (Recommended)",
    ("DecodeOperatorWidget", "默认"): "Default",
    ("DecodeOperatorWidget", "AAC(推荐)"): "AAC (Recommended)",
    ("DecodeOperatorWidget", "MP3(采样率、码率和声道受限)"): "MP3 (quality restriced)",
    ("DecodeOperatorWidget", "无音频"): "No Audio",
    ("DecodeOperatorWidget", "不改变(推荐)"): "Not change (Recommended)",
    ("DecodeOperatorWidget", "320Kpbs(推荐)"): "320Kpbs (Recommended)",
    ("DecodeOperatorWidget", "错误"): "Error",
    ("DecodeOperatorWidget", "转码路径不允许为空"): "Transition path empty!",
    ("DecodeOperatorWidget", "输出路径不存在"): "Output Path not exist",
    ("DecodeOperatorWidget", "转码文件列表为空"): "Transition file list empty!",
    ("DecodeOperatorWidget", "不存在需要转码的文件"): "No file need transition",
    ("DecodeOperatorWidget", "以下文件的输出文件与列表中前面的文件相同，不会转码:"):
        "These files have the same output as a file above and are not transcoded:",
    ("DecodeProgressDialog", "转码进度"): "Transition progress",
    ("DecodeProgressDialog", "整体进度"): "Overall progress",
    ("DecodeProgressDialog", "取消/完成"): "Cancel/Finish",
    ("DecodeProgressDialog", "打开输出目录"): "Open output directory",
    ("DecodeProgressDialog", "取消"): "Cancel",
    ("DecodeProgressDialog", "完成"): "Completed",
    ("DecodeProgressDialog", "确定"): "OK",
    ("DecodeProgressDialog", "转码完成，是否打开输出目录？"): "Transition completed, open output path?",
    ("DecodeProgressDialog", "是否取消转码"): "Cancel Transition?",
    ("DecodeMultiProgressDialog", "转码进度"): "Transcoding progress",
    ("DecodeMultiProgressDialog", "任务"): "Mission ",
    ("DecodeMultiProgressDialog", "进度"): "Progress",
    ("PlaceholderPage", "此页面尚未开放"): "This page is not available yet",
    ("DecodeAbout", "关于/登录"): "About/login",
    ("LuMediaServer", "技术支持"): "Sales Engineer",
    ("LuPanelStarList", "认证工程师专栏"): "Video Master",
    ("LuStarTreeWidget", "认证工程师"): "Certified Engineer",
    ("SqliteCommand", "资源库文件不存在: %1"): "Library file does not exist: %1",
    ("SqliteCommand", "无法添加列 %1: 未知的约束 %2"): "Cannot add column %1: unknown constraint %2",
}


# Pages whose texts stay Chinese in English too: their entries are kept
# empty (lrelease leaves them out), whatever lupdate guessed.
KEEP_CHINESE = {
    "DustbinEmptyTipView",
    "ResourceAddTipView",
    "ResourceView",
    "ResourceViewPanel",
}


def main(path):
    tree = ET.parse(path)
    filled = 0
    for context in tree.getroot().iter("context"):
        name = context.findtext("name")
        if name in KEEP_CHINESE:
            for translation in context.iter("translation"):
                translation.text = None
                translation.set("type", "unfinished")
            continue
        for message in context.iter("message"):
            source = message.findtext("source")
            translation = message.find("translation")
            if translation is None or translation.get("type") not in ("unfinished", None):
                continue
            english = TABLE.get((name, source), TABLE.get(("*", source)))
            if english is None or (translation.get("type") is None and translation.text):
                continue
            translation.text = english
            translation.attrib.pop("type", None)
            filled += 1
    tree.write(path, encoding="utf-8", xml_declaration=True)
    print(f"filled {filled} translation(s)")


if __name__ == "__main__":
    main(sys.argv[1])
