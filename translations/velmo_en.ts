<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>main</name>
    <message>
        <source>%1：修改游戏 Qelvar2 的数据包。</source>
        <translation>%1: edits the data pack of the game Qelvar2.</translation>
    </message>
    <message>
        <source>显示皮肤、帮助文本、图标和翻译文件在哪里找到，然后退出（都找到时返回 0）。</source>
        <translation>Print where the skin, the help text, the icon and the translation are found, then exit (0 when all are found).</translation>
    </message>
    <message>
        <source>要打开的数据包（*.pak）。</source>
        <translation>The data pack (*.pak) to open.</translation>
    </message>
    <message>
        <source>（没有找到）</source>
        <translation>(not found)</translation>
    </message>
    <message>
        <source>velmo：这个窗口不能打开命令行给出的数据包：%1</source>
        <translation>velmo: this window cannot open a pack given on the command line: %1</translation>
    </message>
</context>
<context>
    <name>velmo::dialogs::AboutDialog</name>
    <message>
        <source>%1 版本 %2.%3 （内部版本 %4）</source>
        <translation>%1 version %2.%3 (build %4)</translation>
    </message>
    <message>
        <source>%1 版本 %2.%3 （内部版本 %4: %5）</source>
        <translation>%1 version %2.%3 (build %4: %5)</translation>
    </message>
    <message>
        <source>系统名称：</source>
        <translation>Product: </translation>
    </message>
    <message>
        <source>版    本：</source>
        <translation>Version: </translation>
    </message>
    <message>
        <source>版权所有：</source>
        <translation>Copyright: </translation>
    </message>
    <message>
        <source>操作系统：</source>
        <translation>Operating system: </translation>
    </message>
    <message>
        <source>物理内存：</source>
        <translation>Physical memory: </translation>
    </message>
    <message>
        <source>点击查看制作人员</source>
        <translation>Click to see the credits</translation>
    </message>
    <message>
        <source>Velmo 开发组 2026</source>
        <translation>The Velmo developers, 2026</translation>
    </message>
    <message>
        <source>关于本软件</source>
        <translation>About</translation>
    </message>
    <message>
        <source>本程序用于修改游戏资料包，修改前请先备份数据包。</source>
        <translation>This program edits the game&apos;s data pack. Back up the pack before you change it.</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>在提取系统信息时某些信息不能取得</source>
        <translation>Some of the system information could not be read</translation>
    </message>
    <message>
        <source>感谢您使用【%1】系统！</source>
        <translation>Thank you for using %1!</translation>
    </message>
    <message>
        <source>系统说明——</source>
        <translation>About the program:</translation>
    </message>
    <message>
        <source>  打开游戏数据包，按名称查看和修改物品与武将记录，</source>
        <translation>  Open the game&apos;s data pack, find item and period records by name,</translation>
    </message>
    <message>
        <source>  修改后按原长度以BIG5写回数据包；</source>
        <translation>  change them and write them back as BIG5 at their original length;</translation>
    </message>
    <message>
        <source>  另可转换BIG5与GBK、繁体与简体文本。</source>
        <translation>  convert text between BIG5 and GBK, traditional and simplified.</translation>
    </message>
    <message>
        <source>  每次保存都有恢复日志保护。</source>
        <translation>  Every save is protected by a recovery journal.</translation>
    </message>
    <message>
        <source>技术支持——</source>
        <translation>Support:</translation>
    </message>
    <message>
        <source>热线支持：--</source>
        <translation>Hotline: --</translation>
    </message>
    <message>
        <source>手机支持：--</source>
        <translation>Mobile: --</translation>
    </message>
    <message>
        <source>  程序：Velmo 开发组</source>
        <translation>  Program: the Velmo developers</translation>
    </message>
    <message>
        <source>  测试：Qelvar2 玩家社区</source>
        <translation>  Testing: the Qelvar2 player community</translation>
    </message>
    <message>
        <source>  谢谢所有提出意见的朋友！</source>
        <translation>  Thanks to everyone who sent us their ideas!</translation>
    </message>
</context>
<context>
    <name>velmo::dialogs::CodeConversionDialog</name>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>“%1”</source>
        <translation>“%1”</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>转换内容</source>
        <translation>Text to convert</translation>
    </message>
    <message>
        <source>打开文件</source>
        <translation>Open File</translation>
    </message>
    <message>
        <source>保存文件</source>
        <translation>Save File</translation>
    </message>
    <message>
        <source>撤销</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>编码</source>
        <translation>Encoding</translation>
    </message>
    <message>
        <source>按所选编码重新读取文本（不转换）</source>
        <translation>Read the text again in the chosen encoding (no conversion)</translation>
    </message>
    <message>
        <source>另存为UTF-8</source>
        <translation>Save as UTF-8</translation>
    </message>
    <message>
        <source>当前编码：%1</source>
        <translation>Encoding: %1</translation>
    </message>
    <message>
        <source>&#x3000;检测结果：%1（可信度 %2%）</source>
        <translation>   Detected: %1 (confidence %2%)</translation>
    </message>
    <message>
        <source>（文件较大，这里只显示开头部分；转换和保存针对整个文件）</source>
        <translation> (large file: only its beginning is shown here; conversions and saving apply to the whole file)</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>文本文件(*.txt,*.ini) (*.txt *.ini);;PAS文件(*.pas) (*.pas);;C语言文件(*.c,*.cpp) (*.c *.cpp);;网页文件(*.htm,*.html) (*.htm *.html);;所有文件(*.*) (*)</source>
        <translation>Text files (*.txt *.ini);;Pascal files (*.pas);;C files (*.c *.cpp);;Web pages (*.htm *.html);;All files (*)</translation>
    </message>
    <message>
        <source>正在打开文件……</source>
        <translation>Opening the file…</translation>
    </message>
    <message>
        <source>%1等</source>
        <translation>%1 and others</translation>
    </message>
    <message>
        <source>转换后有 %1 个字符无法保留，将变成“?”或相近的字符：%2。仍要转换吗？</source>
        <translation>The conversion cannot keep %1 characters; they will become “?” or similar characters: %2. Convert anyway?</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>正在转换……</source>
        <translation>Converting…</translation>
    </message>
    <message>
        <source>正在撤销……</source>
        <translation>Undoing…</translation>
    </message>
    <message>
        <source>正在保存……</source>
        <translation>Saving…</translation>
    </message>
</context>
<context>
    <name>velmo::dialogs::InputMethodDialog</name>
    <message>
        <source>输入法设置</source>
        <translation>Input Method Settings</translation>
    </message>
    <message>
        <source>输入法列表</source>
        <translation>Input methods</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
</context>
<context>
    <name>velmo::editor::ConversionDocument</name>
    <message>
        <source>%1 %2：%3</source>
        <translation>%1 %2: %3</translation>
    </message>
    <message>
        <source>无法读取临时文件</source>
        <translation>Cannot read the temporary file</translation>
    </message>
    <message>
        <source>无法建立临时文件</source>
        <translation>Cannot create the temporary file</translation>
    </message>
    <message>
        <source>无法写入临时文件</source>
        <translation>Cannot write the temporary file</translation>
    </message>
</context>
<context>
    <name>velmo::editor::EditorFiles</name>
    <message>
        <source>文件</source>
        <translation>file</translation>
    </message>
    <message>
        <source>无法写入%1 %2：%3</source>
        <translation>Cannot write %1 %2: %3</translation>
    </message>
    <message>
        <source>无法打开%1 %2：%3</source>
        <translation>Cannot open %1 %2: %3</translation>
    </message>
    <message>
        <source>以下字符无法以%1保存：%2，没有写入文件</source>
        <translation>These characters cannot be saved as %1: %2. Nothing was written</translation>
    </message>
</context>
<context>
    <name>velmo::editor::ImportedText</name>
    <message>
        <source>文件 %1 第 %2 个字节不是有效的UTF-8，没有导入</source>
        <translation>Byte %2 of the file %1 is not valid UTF-8; nothing was imported</translation>
    </message>
    <message>
        <source>文件 %1 第 %2 个字节是空字符（U+0000），记录中不能有它，没有导入</source>
        <translation>Byte %2 of the file %1 is a null character (U+0000), which a record cannot hold; nothing was imported</translation>
    </message>
</context>
<context>
    <name>velmo::editor::LengthFitting</name>
    <message>
        <source>数据长度不正确</source>
        <translation>The data length is wrong</translation>
    </message>
    <message>
        <source>空格</source>
        <translation>spaces</translation>
    </message>
    <message>
        <source>“%1”</source>
        <translation>“%1”</translation>
    </message>
    <message>
        <source>没有第 %1 行，不能补齐长度</source>
        <translation>There is no line %1 to fit the length in</translation>
    </message>
    <message>
        <source>填充字符必须是一个可见的ASCII字符或空格</source>
        <translation>The filler must be one visible ASCII character or a space</translation>
    </message>
    <message>
        <source>文本中有BIG5没有的字符，不能补齐长度：%1</source>
        <translation>The text holds characters that BIG5 lacks, so the length cannot be fitted: %1</translation>
    </message>
    <message>
        <source>第 1 行是记录的开头，不能在这一行补齐长度</source>
        <translation>Line 1 is the record&apos;s header; the length cannot be fitted there</translation>
    </message>
    <message>
        <source>多出 %1 字节，但第 %2 行末尾只有 %3 个填充字符（%4），还有 %5 字节无法去掉</source>
        <translation>The text is %1 bytes too long, but line %2 ends in only %3 filler characters (%4); %5 bytes cannot be removed</translation>
    </message>
    <message>
        <source>记录中没有“%1=”这一行，不能补齐长度</source>
        <translation>The record has no line “%1=” to fit the length in</translation>
    </message>
    <message>
        <source>记录中有多行“%1=”（第 %2 行和第 %3 行），不知道补齐哪一行</source>
        <translation>The record has more than one line “%1=” (lines %2 and %3); which one to fit is unclear</translation>
    </message>
    <message>
        <source>光标不在任何一行上</source>
        <translation>The cursor is on no line</translation>
    </message>
    <message>
        <source>（多 %1 字节）</source>
        <translation> (%1 bytes too many)</translation>
    </message>
    <message>
        <source>（少 %1 字节）</source>
        <translation> (%1 bytes too few)</translation>
    </message>
    <message>
        <source>当前长度：%1</source>
        <translation>Current length: %1</translation>
    </message>
    <message>
        <source>%1：记录 %2 字节，文本 %3 字节</source>
        <translation>%1: the record has %2 bytes, the text %3 bytes</translation>
    </message>
</context>
<context>
    <name>velmo::settings::IniFile</name>
    <message>
        <source>设置文件</source>
        <translation>settings file</translation>
    </message>
</context>
<context>
    <name>velmo::ui::Prompts</name>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>放弃</source>
        <translation>Discard</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>重新读取</source>
        <translation>Reload</translation>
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
    <name>velmo::ui::VelmoApplication</name>
    <message>
        <source>Qelvar2资料包修改程序</source>
        <translation>Qelvar2 Data Pack Editor</translation>
    </message>
</context>
</TS>
