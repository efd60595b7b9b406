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
    ("myThread", "无法访问目标主机"): "Destination host unreachable",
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
    ("PlaceholderPage", "此页面尚未开放"): "This page is not available yet",
}


def main(path):
    tree = ET.parse(path)
    filled = 0
    for context in tree.getroot().iter("context"):
        name = context.findtext("name")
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
