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
        <source>显示皮肤、帮助文本、图标和翻译文件在哪里找到、设置保存在哪里，然后退出（都找到时返回 0）。</source>
        <translation>Print where the skin, the help text, the icon and the translation are found and where the settings are kept, then exit (0 when all are found).</translation>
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
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Qt 版本：%1（编译时 %2）</source>
        <translation>Qt version: %1 (built with %2)</translation>
    </message>
    <message>
        <source>许可证：MIT 许可证（随程序附带的 LICENSE 文件）</source>
        <translation>Licence: the MIT licence (the LICENSE file that comes with the program)</translation>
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
        <source>编码</source>
        <translation>Encoding</translation>
    </message>
    <message>
        <source>按所选编码重新读取文本（不转换）</source>
        <translation>Read the text again in the chosen encoding (no conversion)</translation>
    </message>
    <message>
        <source>另存为UTF-8</source>
        <translation>Save As UTF-8</translation>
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
    <message>
        <source>把 GBK（或 UTF-8）文本转换为 BIG5 编码</source>
        <translation>Converts GBK (or UTF-8) text to the BIG5 encoding</translation>
    </message>
    <message>
        <source>把 BIG5 文本转换为 GBK 编码，字形不变</source>
        <translation>Converts BIG5 text to the GBK encoding; the characters keep their forms</translation>
    </message>
    <message>
        <source>CR LF（Windows）</source>
        <translation>CR LF (Windows)</translation>
    </message>
    <message>
        <source>LF（Linux）</source>
        <translation>LF (Linux)</translation>
    </message>
    <message>
        <source>混合（保持原样）</source>
        <translation>Mixed (kept as they are)</translation>
    </message>
    <message>
        <source>打开一个文本文件（Ctrl+O）</source>
        <translation>Open a text file (Ctrl+O)</translation>
    </message>
    <message>
        <source>按现在的编码和换行符保存（Ctrl+S）</source>
        <translation>Save in the current encoding and line ends (Ctrl+S)</translation>
    </message>
    <message>
        <source>编码(&amp;E)：</source>
        <translation>&amp;Encoding:</translation>
    </message>
    <message>
        <source>换行符(&amp;L)：</source>
        <translation>&amp;Line ends:</translation>
    </message>
    <message>
        <source>换行符</source>
        <translation>Line ends</translation>
    </message>
    <message>
        <source>保存时每行的结尾；打开的文件保持它自己的换行符</source>
        <translation>How saving ends each line; an opened file keeps its own line ends</translation>
    </message>
    <message>
        <source>把文本另存为 UTF-8 文件，本窗口的文本不变</source>
        <translation>Save a copy of the text as UTF-8; the text in this window stays as it is</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>内码转换</source>
        <translation>Code Conversion</translation>
    </message>
    <message>
        <source>现在不可用：%1</source>
        <translation>Not available now: %1</translation>
    </message>
    <message>
        <source>转换内容已经修改，还没有保存。要保存吗？</source>
        <translation>The text has changed and is not saved. Save it?</translation>
    </message>
    <message>
        <source>“%1”的转换内容已经修改，还没有保存。要保存吗？</source>
        <translation>“%1” has changed and is not saved. Save it?</translation>
    </message>
    <message>
        <source>已转换（%1），还没有保存</source>
        <translation>Converted (%1), not saved yet</translation>
    </message>
    <message>
        <source>已另存为 UTF-8：%1</source>
        <translation>Saved as UTF-8: %1</translation>
    </message>
    <message>
        <source>已保存到 %1</source>
        <translation>Saved to %1</translation>
    </message>
    <message>
        <source>打开要转换的文本文件</source>
        <translation>Open a Text File to Convert</translation>
    </message>
    <message>
        <source>文本现在按 %1 读取（检测结果，可信度 %2%）。</source>
        <translation>The text is read as %1 now (as detected, %2% confidence). </translation>
    </message>
    <message>
        <source>文本现在按 %1 读取。</source>
        <translation>The text is read as %1 now. </translation>
    </message>
    <message>
        <source>“%1”按 %2 读取这些字节再转换。要转换吗？</source>
        <translation>“%1” reads these bytes as %2 and converts them. Convert?</translation>
    </message>
    <message>
        <source>转换已取消，文本未改变</source>
        <translation>The conversion was cancelled; the text is unchanged</translation>
    </message>
    <message>
        <source>%1：没有需要转换的字符，文本未改变</source>
        <translation>%1: there is nothing to convert; the text is unchanged</translation>
    </message>
    <message>
        <source>没有转换（%1），文本未改变</source>
        <translation>Not converted (%1); the text is unchanged</translation>
    </message>
    <message>
        <source>正在重做……</source>
        <translation>Redoing…</translation>
    </message>
    <message>
        <source>已重做一步</source>
        <translation>One step was redone</translation>
    </message>
    <message>
        <source>已撤销一步</source>
        <translation>One step was undone</translation>
    </message>
    <message>
        <source>转换结果</source>
        <translation>converted</translation>
    </message>
    <message>
        <source>以%1另存为</source>
        <translation>Save As %1</translation>
    </message>
    <message>
        <source>撤销(&amp;U)</source>
        <translation>&amp;Undo</translation>
    </message>
    <message>
        <source>重做(&amp;R)</source>
        <translation>&amp;Redo</translation>
    </message>
    <message>
        <source>文本现在按 %1 读取：这个转换先按 %2 读取它（会先询问）</source>
        <translation>The text is read as %1 now: this conversion reads it as %2 first (it asks before)</translation>
    </message>
    <message>
        <source>撤销上一步：转换、输入或所选的编码（Ctrl+Z）</source>
        <translation>Undo the last step: a conversion, typing or the chosen encoding (Ctrl+Z)</translation>
    </message>
    <message>
        <source>没有可以撤销的步骤。</source>
        <translation>There is no step to undo.</translation>
    </message>
    <message>
        <source>重做撤销的一步（Ctrl+Shift+Z）</source>
        <translation>Redo the step undone last (Ctrl+Shift+Z)</translation>
    </message>
    <message>
        <source>没有可以重做的步骤。</source>
        <translation>There is no step to redo.</translation>
    </message>
    <message>
        <source>繁 → 简</source>
        <translation>Traditional → Simplified</translation>
    </message>
    <message>
        <source>简 → 繁</source>
        <translation>Simplified → Traditional</translation>
    </message>
    <message>
        <source>把繁体字转换为简体字，编码不变（BIG5 文本转换后为 GBK 编码：BIG5 没有简体字）</source>
        <translation>Converts traditional characters to simplified ones; the encoding stays (BIG5 text becomes GBK: BIG5 has no simplified characters)</translation>
    </message>
    <message>
        <source>把简体字转换为繁体字，编码不变（BIG5 文本转换后为 GBK 编码）</source>
        <translation>Converts simplified characters to traditional ones; the encoding stays (BIG5 text becomes GBK)</translation>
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
    <message>
        <source>没有找到正在运行的输入法框架（IBus 或 Fcitx 5），所以没有可以选择的输入法。要输入中文，请安装并启动其中一个，例如在 Debian 或 Ubuntu 上安装 fcitx5 和 fcitx5-chinese-addons（或 ibus 和 ibus-libpinyin），然后重新登录，再打开这个窗口。</source>
        <translation>No input method framework (IBus or Fcitx 5) is running, so there is no input method to choose. To type Chinese, install and start one of them, for example on Debian or Ubuntu install fcitx5 and fcitx5-chinese-addons (or ibus and ibus-libpinyin), then log in again and open this window again.</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>编辑区和查找框得到焦点时切换到的输入法(&amp;I)：</source>
        <translation>&amp;Input method for the editor and the search field:</translation>
    </message>
    <message>
        <source>全部显示(&amp;A)</source>
        <translation>Show &amp;All</translation>
    </message>
    <message>
        <source>也列出键盘布局（英语、德语……），不只是输入法</source>
        <translation>List the keyboard layouts (English, German…) too, not only the input methods</translation>
    </message>
    <message>
        <source>输入法框架里没有中文输入法，只有键盘布局。要输入中文，请安装一个，例如 fcitx5-chinese-addons 或 ibus-libpinyin，再打开这个窗口。</source>
        <translation>The input method framework has no Chinese input method, only keyboard layouts. To type Chinese, install one, for example fcitx5-chinese-addons or ibus-libpinyin, then open this window again.</translation>
    </message>
    <message>
        <source>（请选择输入法）</source>
        <translation>(choose an input method)</translation>
    </message>
</context>
<context>
    <name>velmo::dialogs::ModConflictsModel</name>
    <message>
        <source>无冲突</source>
        <translation>clean</translation>
    </message>
    <message>
        <source>合并</source>
        <translation>merged</translation>
    </message>
    <message>
        <source>冲突</source>
        <translation>conflict</translation>
    </message>
    <message>
        <source>%1，%2：不涉及这条记录</source>
        <translation>%1, %2: does not touch this record</translation>
    </message>
    <message>
        <source>%1，%2：%3</source>
        <translation>%1, %2: %3</translation>
    </message>
    <message>
        <source>（%1）</source>
        <translation> (%1)</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>编号</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
</context>
<context>
    <name>velmo::dialogs::ModsDialog</name>
    <message>
        <source>模组</source>
        <translation>Mods</translation>
    </message>
    <message>
        <source>模组窗口</source>
        <translation>Mods window</translation>
    </message>
    <message>
        <source>模组窗口的页面</source>
        <translation>Pages of the mods window</translation>
    </message>
    <message>
        <source>已安装的模组，或几个补丁之间的冲突（Ctrl+Tab 切换）</source>
        <translation>The installed mods, or the conflicts between several patches (Ctrl+Tab switches)</translation>
    </message>
    <message>
        <source>已安装(&amp;L)</source>
        <translation>Insta&amp;lled</translation>
    </message>
    <message>
        <source>冲突(&amp;O)</source>
        <translation>C&amp;onflicts</translation>
    </message>
    <message>
        <source>关闭按钮</source>
        <translation>Close button</translation>
    </message>
    <message>
        <source>关闭模组窗口（Esc）</source>
        <translation>Close the mods window (Esc)</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>已安装的模组</source>
        <translation>Installed mods</translation>
    </message>
    <message>
        <source>记录</source>
        <translation>Records</translation>
    </message>
    <message>
        <source>改动的键</source>
        <translation>Keys changed</translation>
    </message>
    <message>
        <source>安装(&amp;I)…</source>
        <translation>&amp;Install…</translation>
    </message>
    <message>
        <source>安装按钮</source>
        <translation>Install button</translation>
    </message>
    <message>
        <source>选择一个 .vpatch 补丁，按键合并后安装（全部或全不）；也可以把补丁文件拖到这个窗口上</source>
        <translation>Choose a .vpatch patch, merge it key by key and install it (all or nothing); a patch file dropped on this window installs too</translation>
    </message>
    <message>
        <source>卸载(&amp;U)</source>
        <translation>&amp;Uninstall</translation>
    </message>
    <message>
        <source>卸载按钮</source>
        <translation>Uninstall button</translation>
    </message>
    <message>
        <source>卸载所选的模组：它改过的每个键恢复为原来的值</source>
        <translation>Uninstall the chosen mod: every key it set gets back the value it replaced</translation>
    </message>
    <message>
        <source>检查(&amp;C)…</source>
        <translation>&amp;Check…</translation>
    </message>
    <message>
        <source>检查按钮</source>
        <translation>Check button</translation>
    </message>
    <message>
        <source>选择一个补丁，报告安装它会怎样，不写入</source>
        <translation>Choose a patch and report what installing it would do, writing nothing</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>上一次安装、卸载或检查的结果，逐条记录</source>
        <translation>What the last install, uninstall or check did, record by record</translation>
    </message>
    <message>
        <source>结果(&amp;R)：</source>
        <translation>&amp;Result:</translation>
    </message>
    <message>
        <source>要检查的补丁</source>
        <translation>Patches to check</translation>
    </message>
    <message>
        <source>按加载顺序排列的补丁；也可以把补丁文件拖到这个窗口上</source>
        <translation>The patches in load order; patch files dropped on this window are added too</translation>
    </message>
    <message>
        <source>添加补丁(&amp;A)…</source>
        <translation>&amp;Add Patch…</translation>
    </message>
    <message>
        <source>添加补丁按钮</source>
        <translation>Add patch button</translation>
    </message>
    <message>
        <source>再选择一个 .vpatch 补丁，放在最后加载</source>
        <translation>Choose one more .vpatch patch, loaded last</translation>
    </message>
    <message>
        <source>移除补丁(&amp;E)</source>
        <translation>R&amp;emove Patch</translation>
    </message>
    <message>
        <source>移除补丁按钮</source>
        <translation>Remove patch button</translation>
    </message>
    <message>
        <source>从列表中去掉所选的补丁（不删除文件）</source>
        <translation>Take the chosen patch off the list (the file stays)</translation>
    </message>
    <message>
        <source>记录与补丁的冲突</source>
        <translation>Conflicts of records and patches</translation>
    </message>
    <message>
        <source>每条记录（行）在每个补丁（列）下的结果：无冲突、合并或冲突</source>
        <translation>What each patch (column) does to each record (row): clean, merged or conflict</translation>
    </message>
    <message>
        <source>选择一条有冲突的记录，逐个键选择要用的值。</source>
        <translation>Choose a record with a conflict, then the value to use for each key.</translation>
    </message>
    <message>
        <source>冲突的键的各个值</source>
        <translation>Values of the conflicting keys</translation>
    </message>
    <message>
        <source>每个冲突的键：数据包中现在的值，和每个补丁要改成的值</source>
        <translation>Each conflicting key: its value in the pack now and the value each patch sets</translation>
    </message>
    <message>
        <source>合并后的模组名</source>
        <translation>Name of the merged mod</translation>
    </message>
    <message>
        <source>安装合并的补丁时登记的模组名</source>
        <translation>The name the merged patch is installed under</translation>
    </message>
    <message>
        <source>保存合并的补丁(&amp;S)…</source>
        <translation>&amp;Save Merged Patch…</translation>
    </message>
    <message>
        <source>保存合并的补丁按钮</source>
        <translation>Save merged patch button</translation>
    </message>
    <message>
        <source>把这些补丁按所选的值合并成一个第 2 版补丁，针对数据包现在的记录</source>
        <translation>Merge these patches with the chosen values into one version-2 patch, made against the pack&apos;s records as they are now</translation>
    </message>
    <message>
        <source>安装合并的补丁(&amp;N)</source>
        <translation>I&amp;nstall Merged Patch</translation>
    </message>
    <message>
        <source>安装合并的补丁按钮</source>
        <translation>Install merged patch button</translation>
    </message>
    <message>
        <source>把按所选的值合并的补丁作为一个模组安装</source>
        <translation>Install the patch merged with the chosen values as one mod</translation>
    </message>
    <message>
        <source>模组名(&amp;M)：</source>
        <translation>&amp;Mod name:</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>当前没有打开数据包，请先打开要安装模组的数据包。</source>
        <translation>No pack is open; open the pack to install mods in first.</translation>
    </message>
    <message>
        <source>补丁 %1 不能使用：%2</source>
        <translation>The patch %1 cannot be used: %2</translation>
    </message>
    <message>
        <source>Velmo补丁 (*.vpatch)</source>
        <translation>Velmo patches (*.vpatch)</translation>
    </message>
    <message>
        <source>检查：可以安装模组“%1”，没有写入任何内容</source>
        <translation>Check: the mod “%1” can be installed; nothing was written</translation>
    </message>
    <message>
        <source>：</source>
        <translation>: </translation>
    </message>
    <message>
        <source>——</source>
        <translation> — </translation>
    </message>
    <message>
        <source>未改变</source>
        <translation>Unchanged</translation>
    </message>
    <message>
        <source>将写入</source>
        <translation>Will be written</translation>
    </message>
    <message>
        <source>拒绝</source>
        <translation>Refused</translation>
    </message>
    <message>
        <source>已写入</source>
        <translation>Written</translation>
    </message>
    <message>
        <source>可以写入</source>
        <translation>Can be written</translation>
    </message>
    <message>
        <source>未写入</source>
        <translation>Not written</translation>
    </message>
    <message>
        <source>跳过</source>
        <translation>Skipped</translation>
    </message>
    <message>
        <source>这条记录没有冲突。</source>
        <translation>This record has no conflict.</translation>
    </message>
    <message>
        <source>键</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>数据包中的值</source>
        <translation>In the pack</translation>
    </message>
    <message>
        <source>记录 %1 的冲突键：为每个键选择或输入要用的值。</source>
        <translation>Conflicting keys of record %1: choose or type the value to use for each.</translation>
    </message>
    <message>
        <source>%1 的取值</source>
        <translation>Value of %1</translation>
    </message>
    <message>
        <source>%1 要用的值：数据包中的，某个补丁的，或者自己输入</source>
        <translation>The value %1 takes: the pack&apos;s, a patch&apos;s, or one you type</translation>
    </message>
    <message>
        <source>数据包</source>
        <translation>the pack</translation>
    </message>
    <message>
        <source>请先添加要合并的补丁。</source>
        <translation>Add the patches to merge first.</translation>
    </message>
    <message>
        <source>这些补丁不能合并：</source>
        <translation>These patches cannot be merged:</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>数据包的记录已经是合并后的样子，没有可以保存或安装的改动。</source>
        <translation>The pack&apos;s records already are as merged; there is no change to save or install.</translation>
    </message>
    <message numerus="yes">
        <source>合并的补丁已保存到 %1：%n 条记录</source>
        <translation>
            <numerusform>The merged patch is saved to %1: %n record</numerusform>
            <numerusform>The merged patch is saved to %1: %n records</numerusform>
        </translation>
    </message>
    <message>
        <source>添加要一起检查的补丁</source>
        <translation>Add a Patch to Check Together</translation>
    </message>
    <message>
        <source>%1 的值</source>
        <translation>%1’s value</translation>
    </message>
    <message>
        <source>“%1”</source>
        <translation>“%1”</translation>
    </message>
    <message>
        <source>（%1的值）</source>
        <translation>(the value of %1)</translation>
    </message>
    <message>
        <source>（自己输入的值）</source>
        <translation>(a value typed in)</translation>
    </message>
    <message>
        <source>保存合并的补丁</source>
        <translation>Save the Merged Patch</translation>
    </message>
    <message>
        <source>按安装顺序列出的模组：名称、记录数、改动的键、安装时间</source>
        <translation>The mods in the order they were installed: name, records, keys changed, time installed</translation>
    </message>
    <message>
        <source>安装时间</source>
        <translation>Installed</translation>
    </message>
    <message>
        <source>当前没有打开数据包。请先在主窗口中打开要安装模组的数据包。</source>
        <translation>No pack is open. Open the pack to install mods in from the main window first.</translation>
    </message>
    <message>
        <source>还没有安装模组。

要安装一个，点“安装…”选择它的 .vpatch 补丁文件，或者把补丁文件拖到这个窗口上。</source>
        <translation>No mod is installed yet.

To install one, click “Install…” and choose its .vpatch patch file, or drop the patch file on this window.</translation>
    </message>
    <message>
        <source>选择要安装的模组补丁</source>
        <translation>Choose the Mod Patch to Install</translation>
    </message>
    <message>
        <source>选择要检查的补丁</source>
        <translation>Choose the Patch to Check</translation>
    </message>
    <message>
        <source>这个补丁的一些键和数据包中现在的值冲突（之前的模组或编辑改过它们）。在“冲突”页可以逐个键选择要用的值，再安装合并后的补丁。</source>
        <translation>Some keys of this patch conflict with the values in the pack now (an earlier mod or an edit changed them). On the “Conflicts” page you can choose the value to use key by key, then install the merged patch.</translation>
    </message>
    <message>
        <source>模组没有安装</source>
        <translation>Mod Not Installed</translation>
    </message>
    <message>
        <source>在“冲突”页中解决(&amp;O)</source>
        <translation>Settle on the C&amp;onflicts Page</translation>
    </message>
    <message>
        <source>模组“%1”改过的这些键，现在的值已经不是它设的值，卸载不能把它们恢复为原来的值：</source>
        <translation>These keys that the mod “%1” set no longer hold its values, so uninstalling cannot put their former values back:</translation>
    </message>
    <message>
        <source>不是任何模组的值，是之后改过的</source>
        <translation>not any mod’s value: changed since</translation>
    </message>
    <message>
        <source>模组“%1”的值</source>
        <translation>the value of the mod “%1”</translation>
    </message>
    <message>
        <source>%1：%2 现在是“%3”（%4）；原来是“%5”，“%6”设为“%7”</source>
        <translation>%1: %2 is “%3” now (%4); it was “%5”, “%6” set it to “%7”</translation>
    </message>
    <message>
        <source>卸载，这些键保留数据包中现在的值(&amp;K)</source>
        <translation>Uninstall, &amp;Keeping the Pack’s Values of These Keys</translation>
    </message>
    <message>
        <source>先卸载%1，再卸载“%2”(&amp;F)</source>
        <translation>Uninstall %1 &amp;First, Then “%2”</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>卸载模组</source>
        <translation>Uninstall Mod</translation>
    </message>
    <message>
        <source>安装模组“%1”</source>
        <translation>Installing the mod “%1”</translation>
    </message>
    <message>
        <source>卸载模组“%1”</source>
        <translation>Uninstalling the mod “%1”</translation>
    </message>
    <message>
        <source>%1不会改动数据包中的任何记录，只会改动已安装模组的登记。要继续吗？</source>
        <translation>%1 changes no record of the pack, only the list of installed mods. Go on?</translation>
    </message>
    <message numerus="yes">
        <source>%1会写入数据包中的这 %n 条记录：
%2
要继续吗？</source>
        <translation>
            <numerusform>%1 writes this record of the pack:
%2
Go on?</numerusform>
            <numerusform>%1 writes these %n records of the pack:
%2
Go on?</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>velmo::dialogs::OriginalComparisonDialog</name>
    <message>
        <source>与原版对照 — %1</source>
        <translation>Compared with the Original — %1</translation>
    </message>
    <message>
        <source>原版中的记录</source>
        <translation>The record in the original</translation>
    </message>
    <message>
        <source>编辑区中的记录</source>
        <translation>The record in the editor</translation>
    </message>
    <message>
        <source>与原版相同</source>
        <translation>Same as the original</translation>
    </message>
    <message>
        <source>不同的行：%1</source>
        <translation>Lines that differ: %1</translation>
    </message>
    <message>
        <source>原版</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>编辑区</source>
        <translation>Editor</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
</context>
<context>
    <name>velmo::dialogs::PatchPreviewDialog</name>
    <message>
        <source>将应用</source>
        <translation>Will be applied</translation>
    </message>
    <message>
        <source>未改变</source>
        <translation>Unchanged</translation>
    </message>
    <message>
        <source>不匹配</source>
        <translation>Mismatch</translation>
    </message>
    <message>
        <source>应用补丁</source>
        <translation>Apply Patch</translation>
    </message>
    <message>
        <source>应用补丁预览</source>
        <translation>Patch preview</translation>
    </message>
    <message>
        <source>补丁 %1：%2 条记录将应用，%3 条未改变，%4 条不匹配。</source>
        <translation>Patch %1: %2 records will be applied, %3 are unchanged, %4 do not match.</translation>
    </message>
    <message>
        <source>有不匹配的记录时不能应用这个补丁（补丁只能整个应用）。</source>
        <translation> The patch cannot be applied while records do not match (a patch applies whole or not at all).</translation>
    </message>
    <message>
        <source>没有需要写入的记录。</source>
        <translation> There are no records to write.</translation>
    </message>
    <message>
        <source>补丁中的记录</source>
        <translation>Records in the patch</translation>
    </message>
    <message>
        <source>记录</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>说明</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>全部应用</source>
        <translation>Apply All</translation>
    </message>
    <message>
        <source>全部应用按钮</source>
        <translation>Apply all button</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>取消按钮</source>
        <translation>Cancel button</translation>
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
    <name>velmo::editor::EditingSession</name>
    <message>
        <source>文件 %1 在第 %2 个字节处含有不是有效BIG5的字节，写回会改变它们，因此没有保存。可以用“以BIG5保存到文件”另存一份。</source>
        <translation>The file %1 holds bytes that are not valid BIG5 at byte %2; writing it back would change them, so it was not saved. “Save as BIG5 to File” can save a copy.</translation>
    </message>
    <message>
        <source>编辑区里没有载入记录或INI文件，没有可以保存的地方。</source>
        <translation>The editor holds no record or INI file, so there is nowhere to save to.</translation>
    </message>
    <message>
        <source>数据包 %1 中的这条记录在载入之后已被改动（也许是另一个程序写入的），编辑的内容没有保存。</source>
        <translation>This record in the pack %1 has changed since it was loaded (perhaps another program wrote it); your edits were not saved.</translation>
    </message>
    <message>
        <source>文件 %1 在打开之后已被改动（或已不存在），编辑的内容没有保存。</source>
        <translation>The file %1 has changed (or is gone) since it was opened; your edits were not saved.</translation>
    </message>
    <message>
        <source>（记录“%1”）</source>
        <translation> (record “%1”)</translation>
    </message>
    <message numerus="yes">
        <source>……另外还有 %n 条</source>
        <translation>
            <numerusform>… and %n more</numerusform>
            <numerusform>… and %n more</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>恢复原版会把这 %n 条记录写成原版数据包中的内容：
%1
恢复之后可以从历史记录撤销（编辑 → 历史记录，或 编辑 → 撤销上次保存）。要写入吗？</source>
        <translation>
            <numerusform>Restoring the original writes this record as the original pack holds it:
%1
It can be taken back from the history afterwards (Edit → History, or Edit → Take Back Last Save). Write it?</numerusform>
            <numerusform>Restoring the original writes these %n records as the original pack holds them:
%1
They can be taken back from the history afterwards (Edit → History, or Edit → Take Back Last Save). Write them?</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>velmo::editor::EditorFiles</name>
    <message>
        <source>以下字符无法以%1保存：%2，没有写入文件</source>
        <translation>These characters cannot be saved as %1: %2. Nothing was written</translation>
    </message>
</context>
<context>
    <name>velmo::editor::LengthFitting</name>
    <message>
        <source>光标不在任何一行上</source>
        <translation>The cursor is on no line</translation>
    </message>
    <message>
        <source>当前长度：%1</source>
        <translation>Current length: %1</translation>
    </message>
</context>
<context>
    <name>velmo::editor::RecordTableModel</name>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>这条记录在表格载入之后已被改动（也许是另一个程序写入的），这一行的修改没有保存。</source>
        <translation>This record has changed since the table was loaded (perhaps another program wrote it); the changes of this row were not saved.</translation>
    </message>
    <message>
        <source>编号</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
</context>
<context>
    <name>velmo::editor::RecordTableQuery</name>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>…</source>
        <translation>…</translation>
    </message>
    <message>
        <source>第 %1 个字符处：%2</source>
        <translation>at character %1: %2</translation>
    </message>
    <message>
        <source>整数 %1，补零为 %2 位</source>
        <translation>integer %1, zero-padded to %2 digits</translation>
    </message>
    <message>
        <source>整数 %1</source>
        <translation>integer %1</translation>
    </message>
    <message>
        <source>%1 个值之一：%2</source>
        <translation>one of %1 values: %2</translation>
    </message>
    <message>
        <source>文字，最长 %1 字节</source>
        <translation>text, up to %1 bytes</translation>
    </message>
    <message>
        <source>不是整数（这一项都是整数 %1）</source>
        <translation>not an integer (this key holds integers %1)</translation>
    </message>
    <message>
        <source>不在 %1 之内</source>
        <translation>outside %1</translation>
    </message>
    <message>
        <source>不是补零的 %1 位数</source>
        <translation>not zero-padded to %1 digits</translation>
    </message>
    <message>
        <source>不是 %1 个值之一（%2）</source>
        <translation>not one of the %1 values (%2)</translation>
    </message>
    <message>
        <source>长于 %1 字节</source>
        <translation>longer than %1 bytes</translation>
    </message>
    <message>
        <source>条件只能是一个表达式（WHERE 之后的部分）</source>
        <translation>The condition must be one expression (what follows WHERE)</translation>
    </message>
    <message>
        <source>只能是一个 SET（列 = 值，用逗号分开）和一个条件</source>
        <translation>Only one SET (column = value, separated by commas) and one condition</translation>
    </message>
</context>
<context>
    <name>velmo::editor::ReportText</name>
    <message>
        <source>，但是：</source>
        <translation>, but: </translation>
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
    <name>velmo::shell::BatchEditDialog</name>
    <message>
        <source>批量修改</source>
        <translation>Batch Edit</translation>
    </message>
    <message>
        <source>例如 PRICE = PRICE + 10</source>
        <translation>for example PRICE = PRICE + 10</translation>
    </message>
    <message>
        <source>SQL 的 SET：列 = 新值，多项用逗号分开</source>
        <translation>The SQL SET: column = new value, several separated by commas</translation>
    </message>
    <message>
        <source>例如 TYPE = 3（空着：每一行）</source>
        <translation>for example TYPE = 3 (empty: every row)</translation>
    </message>
    <message>
        <source>SQL 的 WHERE：只改满足条件的行</source>
        <translation>The SQL WHERE: only the rows it holds for change</translation>
    </message>
    <message>
        <source>要修改的单元格</source>
        <translation>Cells to change</translation>
    </message>
    <message>
        <source>记录</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>键</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>原值</source>
        <translation>Old Value</translation>
    </message>
    <message>
        <source>新值</source>
        <translation>New Value</translation>
    </message>
    <message>
        <source>字节差</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>预览(&amp;P)</source>
        <translation>&amp;Preview</translation>
    </message>
    <message>
        <source>应用(&amp;A)</source>
        <translation>&amp;Apply</translation>
    </message>
    <message>
        <source>把预览中的修改放进表格（还没有保存，可以撤销）</source>
        <translation>Put the previewed changes into the table (not saved yet; they can be undone)</translation>
    </message>
    <message>
        <source>SET(&amp;S)</source>
        <translation>&amp;SET</translation>
    </message>
    <message>
        <source>WHERE(&amp;W)</source>
        <translation>&amp;WHERE</translation>
    </message>
    <message>
        <source>这一行改后长度与记录不符，保存前要补齐长度</source>
        <translation>This row would not fit its record&apos;s length: fit it before saving</translation>
    </message>
    <message>
        <source>不能执行：%1</source>
        <translation>Cannot run: %1</translation>
    </message>
    <message numerus="yes">
        <source>将修改 %n 个单元格</source>
        <translation>
            <numerusform>Changes %n cell</numerusform>
            <numerusform>Changes %n cells</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>（%n 行）</source>
        <translation>
            <numerusform> (%n row)</numerusform>
            <numerusform> (%n rows)</numerusform>
        </translation>
    </message>
    <message>
        <source>改后长度不对的行（保存前要补齐长度）：%1</source>
        <translation>Rows that would not fit their record (fit them before saving): %1</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>%1 不能修改：%2</source>
        <translation>%1 cannot change: %2</translation>
    </message>
    <message>
        <source>新值超出数据的规律：%1（只是提醒，仍可保存）</source>
        <translation>The new value is outside the key&apos;s schema: %1 (a warning only; saving still works)</translation>
    </message>
</context>
<context>
    <name>velmo::shell::DataCheckFeature</name>
    <message>
        <source>检查数据</source>
        <translation>Check Data</translation>
    </message>
    <message>
        <source>数据包中超出数据规律的值（只是提醒，仍可保存）</source>
        <translation>Values of the pack outside what the data holds (warnings only; saving still works)</translation>
    </message>
    <message>
        <source>检查数据(&amp;K)</source>
        <translation>Chec&amp;k Data</translation>
    </message>
    <message>
        <source>列出数据包中每个超出数据规律的值：类型、范围、位数、可选值、长度</source>
        <translation>List every value of the pack outside its key&apos;s schema: type, range, width, choices, length</translation>
    </message>
    <message>
        <source>超出数据规律的值</source>
        <translation>Values outside their key&apos;s schema</translation>
    </message>
    <message>
        <source>Enter打开这条记录</source>
        <translation>Enter opens the record</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>编号</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>键</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>值</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>问题</source>
        <translation>Problem</translation>
    </message>
    <message>
        <source>当前没有打开数据包。</source>
        <translation>No pack is open.</translation>
    </message>
    <message>
        <source>没有超出原版数据规律的值。</source>
        <translation>No value is outside the original&apos;s schema.</translation>
    </message>
    <message>
        <source>没有超出数据规律的值。</source>
        <translation>No value is outside the pack&apos;s schema.</translation>
    </message>
    <message numerus="yes">
        <source>%n 个值超出原版数据包的规律（只是提醒，仍可保存）：</source>
        <translation>
            <numerusform>%n value is outside the original pack&apos;s schema (a warning only; saving still works):</numerusform>
            <numerusform>%n values are outside the original pack&apos;s schema (warnings only; saving still works):</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个值超出数据包自身的规律（只是提醒，仍可保存）：</source>
        <translation>
            <numerusform>%n value is outside the pack&apos;s own schema (a warning only; saving still works):</numerusform>
            <numerusform>%n values are outside the pack&apos;s own schema (warnings only; saving still works):</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>velmo::shell::EditActionsFeature</name>
    <message>
        <source>撤销(&amp;U)</source>
        <translation>&amp;Undo</translation>
    </message>
    <message>
        <source>重做(&amp;R)</source>
        <translation>&amp;Redo</translation>
    </message>
    <message>
        <source>剪切(&amp;T)</source>
        <translation>Cu&amp;t</translation>
    </message>
    <message>
        <source>复制(&amp;C)</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>粘贴(&amp;P)</source>
        <translation>&amp;Paste</translation>
    </message>
    <message>
        <source>全选(&amp;A)</source>
        <translation>Select &amp;All</translation>
    </message>
</context>
<context>
    <name>velmo::shell::EditorStatusFeature</name>
    <message>
        <source>状态栏</source>
        <translation>Status bar</translation>
    </message>
    <message>
        <source>当前状态：</source>
        <translation>Status:</translation>
    </message>
    <message>
        <source>光标所在的行和列</source>
        <translation>The line and column of the cursor</translation>
    </message>
    <message>
        <source>编辑区内容的编码</source>
        <translation>The encoding of the editor&apos;s text</translation>
    </message>
    <message>
        <source>行 %1，列 %2</source>
        <translation>Line %1, Column %2</translation>
    </message>
    <message>
        <source>没有打开数据包</source>
        <translation>No pack open</translation>
    </message>
    <message numerus="yes">
        <source>%1（与原版不同：%n 条）</source>
        <translation>
            <numerusform>%1 (%n record differs from the original)</numerusform>
            <numerusform>%1 (%n records differ from the original)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>velmo::shell::HelpFeature</name>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>帮助窗格</source>
        <translation>Help pane</translation>
    </message>
    <message>
        <source>此为新窗体，双击会消失</source>
        <translation>Double-click to close this pane</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>关闭帮助</source>
        <translation>Close Help</translation>
    </message>
    <message>
        <source>help.md</source>
        <translation>help_en.md</translation>
    </message>
</context>
<context>
    <name>velmo::shell::HistoryFeature</name>
    <message>
        <source>%1：这次写入后为“%2”，现在为“%3”，撤销要改回“%4”</source>
        <translation>%1: the write left “%2”, the pack holds “%3”, taking back sets “%4”</translation>
    </message>
    <message>
        <source>：</source>
        <translation>: </translation>
    </message>
    <message>
        <source>历史记录</source>
        <translation>History</translation>
    </message>
    <message>
        <source>这个数据包的每一次写入，可以撤销其中任何一次</source>
        <translation>Every write to this pack; any of them can be taken back</translation>
    </message>
    <message>
        <source>历史记录(&amp;Y)</source>
        <translation>Histor&amp;y</translation>
    </message>
    <message>
        <source>撤销上次保存(&amp;Z)</source>
        <translation>Take &amp;Back Last Save</translation>
    </message>
    <message>
        <source>撤销这个数据包最近的一次写入（先询问）</source>
        <translation>Take back the newest write to this pack (asks first)</translation>
    </message>
    <message>
        <source>没有打开数据包。</source>
        <translation>No pack is open.</translation>
    </message>
    <message>
        <source>这个数据包还没有历史记录：每次保存、导入、应用补丁或恢复原版都会记在这里。</source>
        <translation>This pack has no history yet: every save, import, patch and restore is recorded here.</translation>
    </message>
    <message>
        <source>%1：没有写入任何记录。不能撤销的记录：
%2</source>
        <translation>%1: nothing was written. The records that cannot be taken back:
%2</translation>
    </message>
    <message>
        <source>没有要写入的记录：这些记录已是写入之前的内容</source>
        <translation>Nothing to write: the records already hold what they held before the write</translation>
    </message>
    <message>
        <source>撤销这次修改</source>
        <translation>Take Back This Change</translation>
    </message>
    <message>
        <source>要撤销第 %1 条历史记录（%2 %3，%4）吗？
下列记录将改回这次写入之前的内容：
%5

撤销本身也记入历史记录，可以再撤销。</source>
        <translation>Take back entry %1 of the history (%2 %3, %4)?
These records go back to what they held before that write:
%5

The take-back enters the history too and can itself be taken back.</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>当前没有打开数据包。</source>
        <translation>No pack is open.</translation>
    </message>
    <message>
        <source>这个数据包的历史记录中没有可以撤销的写入。</source>
        <translation>The history of this pack holds no write that can be taken back.</translation>
    </message>
    <message>
        <source>添加标记</source>
        <translation>Add Mark</translation>
    </message>
    <message>
        <source>标记的名称：</source>
        <translation>Name of the mark:</translation>
    </message>
    <message>
        <source>已经有名为“%1”的标记，请换一个名称。</source>
        <translation>There is already a mark named “%1”; choose another name.</translation>
    </message>
    <message>
        <source>回到标记</source>
        <translation>Back to Mark</translation>
    </message>
    <message>
        <source>%1：之后还有一个同名的标记“%2”，请选那一个。</source>
        <translation>%1: there is a newer mark named “%2”; choose that one.</translation>
    </message>
    <message>
        <source>要回到标记“%1”（%2）吗？
它之后的每一次写入都会撤销，作为一次写入；下列记录将改回：
%3

这次回退本身也记入历史记录，可以再撤销。</source>
        <translation>Go back to the mark “%1” (%2)?
Every write after it is taken back, as one write; these records go back:
%3

Going back enters the history too and can itself be taken back.</translation>
    </message>
    <message>
        <source>第 %1 条历史记录安装或卸载了模组“%2”：请在 文件 → 模组… 中卸载或重新安装它，模组列表才会一致。</source>
        <translation>Entry %1 of the history installed or uninstalled the mod “%2”: uninstall it or install it again in File → Mods…, so that the mods list stays true.</translation>
    </message>
    <message numerus="yes">
        <source>……另外 %n 条记录</source>
        <translation>
            <numerusform>… and %n more record</numerusform>
            <numerusform>… and %n more records</numerusform>
        </translation>
    </message>
    <message>
        <source>保留数据包的值：这些键保持现在的值，其余的键照常改回。</source>
        <translation>Keep Pack&apos;s Values: these keys keep their values now, the other keys go back.</translation>
    </message>
    <message>
        <source>也改回这些键：这些键也改回写入之前的值。</source>
        <translation>Take These Back Too: these keys go back to their values before the write too.</translation>
    </message>
    <message>
        <source>补齐长度：长度不符的记录用它的填充行补齐。</source>
        <translation>Fit Length: a record whose length no longer fits is fitted on its filler line.</translation>
    </message>
    <message>
        <source>这些记录在这次写入之后又被改过，不能直接撤销：
%1

%2</source>
        <translation>These records were changed again after this write and cannot simply be taken back:
%1

%2</translation>
    </message>
</context>
<context>
    <name>velmo::shell::HistoryPanel</name>
    <message>
        <source>（无）</source>
        <translation>(none)</translation>
    </message>
    <message>
        <source>筛选历史记录</source>
        <translation>Filter the history</translation>
    </message>
    <message>
        <source>筛选：操作、说明或时间</source>
        <translation>Filter: action, label or time</translation>
    </message>
    <message>
        <source>历史记录</source>
        <translation>History</translation>
    </message>
    <message>
        <source>编号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>When</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>说明</source>
        <translation>Label</translation>
    </message>
    <message>
        <source>记录数</source>
        <translation>Records</translation>
    </message>
    <message>
        <source>所选历史记录的记录及其前后的值</source>
        <translation>The records of the chosen entry, with their values before and after</translation>
    </message>
    <message>
        <source>记录或键</source>
        <translation>Record or Key</translation>
    </message>
    <message>
        <source>之前</source>
        <translation>Before</translation>
    </message>
    <message>
        <source>之后</source>
        <translation>After</translation>
    </message>
    <message>
        <source>撤销这次修改(&amp;U)</source>
        <translation>Take Back This Chan&amp;ge</translation>
    </message>
    <message>
        <source>撤销这次修改</source>
        <translation>Take Back This Change</translation>
    </message>
    <message>
        <source>把所选这次写入改过的记录恢复为写入之前的内容；之后对别的键的修改保留</source>
        <translation>Give the records of the chosen write what they held before it; later changes of other keys stay</translation>
    </message>
    <message>
        <source>添加标记(&amp;K)…</source>
        <translation>Add &amp;Mark…</translation>
    </message>
    <message>
        <source>添加标记</source>
        <translation>Add Mark</translation>
    </message>
    <message>
        <source>在历史记录中记下现在这一点，以后可以回到这里</source>
        <translation>Mark this point in the history, to come back to it later</translation>
    </message>
    <message>
        <source>回到标记(&amp;D)</source>
        <translation>Back to Mar&amp;k</translation>
    </message>
    <message>
        <source>回到标记</source>
        <translation>Back to Mark</translation>
    </message>
    <message>
        <source>撤销所选标记之后的每一次写入，作为一次写入</source>
        <translation>Take back every write after the chosen mark, as one write</translation>
    </message>
    <message>
        <source>编辑区</source>
        <translation>Editor</translation>
    </message>
    <message>
        <source>表格</source>
        <translation>Table</translation>
    </message>
    <message>
        <source>导入</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>全部导入</source>
        <translation>Import All</translation>
    </message>
    <message>
        <source>导入表格</source>
        <translation>Import Table</translation>
    </message>
    <message>
        <source>应用补丁</source>
        <translation>Patch</translation>
    </message>
    <message>
        <source>安装模组</source>
        <translation>Mod Install</translation>
    </message>
    <message>
        <source>卸载模组</source>
        <translation>Mod Uninstall</translation>
    </message>
    <message>
        <source>恢复原版</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>撤销</source>
        <translation>Take Back</translation>
    </message>
    <message>
        <source>更新</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>标记</source>
        <translation>Mark</translation>
    </message>
    <message>
        <source>今天 %1</source>
        <translation>today %1</translation>
    </message>
    <message>
        <source>昨天 %1</source>
        <translation>yesterday %1</translation>
    </message>
</context>
<context>
    <name>velmo::shell::IniFilesFeature</name>
    <message>
        <source>打开INI文件(&amp;I)</source>
        <translation>Open &amp;INI File</translation>
    </message>
    <message>
        <source>打开INI文件按钮</source>
        <translation>Open INI file button</translation>
    </message>
    <message>
        <source>保存到文件(&amp;T)</source>
        <translation>Save &amp;to File</translation>
    </message>
    <message>
        <source>保存到文件按钮</source>
        <translation>Save to file button</translation>
    </message>
    <message>
        <source>以BIG5保存到文件(&amp;B)</source>
        <translation>Save as &amp;BIG5</translation>
    </message>
    <message>
        <source>以BIG5保存到文件按钮</source>
        <translation>Save as BIG5 to file button</translation>
    </message>
    <message>
        <source>打开解包INI文件(&amp;I)</source>
        <translation>Open Unpacked &amp;INI File…</translation>
    </message>
    <message>
        <source>保存到文件(&amp;A)</source>
        <translation>S&amp;ave to File…</translation>
    </message>
    <message>
        <source>以BIG5保存(&amp;B)</source>
        <translation>Save as &amp;BIG5…</translation>
    </message>
    <message>
        <source>解包INI文件 (*.ini)</source>
        <translation>Unpacked INI files (*.ini)</translation>
    </message>
    <message>
        <source>正在处理，请稍候……</source>
        <translation>Working, please wait…</translation>
    </message>
    <message>
        <source>处理完毕</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>INI文件 (*.ini)</source>
        <translation>INI files (*.ini)</translation>
    </message>
    <message>
        <source>打开解包的INI文件</source>
        <translation>Open Unpacked INI File</translation>
    </message>
    <message>
        <source>以BIG5另存为</source>
        <translation>Save as BIG5</translation>
    </message>
    <message>
        <source>以GBK另存为</source>
        <translation>Save as GBK</translation>
    </message>
</context>
<context>
    <name>velmo::shell::MainWindow</name>
    <message>
        <source>记录编辑区</source>
        <translation>Record editor</translation>
    </message>
    <message>
        <source>文件(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>退出(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>编辑(&amp;E)</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>系统(&amp;S)</source>
        <translation>&amp;System</translation>
    </message>
    <message>
        <source>视图(&amp;V)</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>主工具栏</source>
        <translation>Main Toolbar</translation>
    </message>
</context>
<context>
    <name>velmo::shell::ModsFeature</name>
    <message>
        <source>模组(&amp;M)…</source>
        <translation>&amp;Mods…</translation>
    </message>
    <message>
        <source>当前没有打开数据包，请先打开要安装模组的数据包。</source>
        <translation>No pack is open; open the pack to install mods in first.</translation>
    </message>
</context>
<context>
    <name>velmo::shell::OriginalPackFeature</name>
    <message>
        <source>设置原版数据包(&amp;G)…</source>
        <translation>Set Ori&amp;ginal Pack…</translation>
    </message>
    <message>
        <source>与原版对照(&amp;O)</source>
        <translation>Compare with &amp;Original</translation>
    </message>
    <message>
        <source>与原版对照</source>
        <translation>Compare with Original</translation>
    </message>
    <message>
        <source>恢复原版(&amp;O)</source>
        <translation>Restore &amp;Original</translation>
    </message>
    <message>
        <source>不能与 %1 比较：%2</source>
        <translation>Cannot compare with %1: %2</translation>
    </message>
    <message numerus="yes">
        <source>与原版不同的记录：%n 条</source>
        <translation>
            <numerusform>%n record differs from the original</numerusform>
            <numerusform>%n records differ from the original</numerusform>
        </translation>
    </message>
    <message>
        <source>不能与原版数据包 %1 比较：%2</source>
        <translation>Cannot compare with the original pack %1: %2</translation>
    </message>
    <message>
        <source>还没有为这个数据包设置原版数据包（文件 → 设置原版数据包…）。</source>
        <translation>No original pack is set for this pack yet (File → Set Original Pack…).</translation>
    </message>
    <message>
        <source>编辑区里没有数据包中的记录。</source>
        <translation>The editor holds no record of the pack.</translation>
    </message>
    <message>
        <source>不能恢复原版：还没有与原版数据包 %1 比较过这些记录（或比较失败），没有写入任何记录。可以先用“与原版对照”查看原版中的内容。</source>
        <translation>Cannot restore the original: these records have not been compared with the original pack %1 yet (or the comparison failed); nothing was written. “Compare with Original” shows what the original holds.</translation>
    </message>
    <message>
        <source>不能恢复原版：%1</source>
        <translation>Cannot restore the original: %1</translation>
    </message>
    <message>
        <source>这条记录与原版相同</source>
        <translation>This record is the same as the original</translation>
    </message>
    <message>
        <source>所选的记录都与原版相同</source>
        <translation>The selected records are all the same as in the original</translation>
    </message>
    <message>
        <source>恢复原版</source>
        <translation>Restore Original</translation>
    </message>
    <message numerus="yes">
        <source>已恢复原版：%n 条记录</source>
        <translation>
            <numerusform>Restored from the original: %n record</numerusform>
            <numerusform>Restored from the original: %n records</numerusform>
        </translation>
    </message>
    <message>
        <source>已恢复原版</source>
        <translation>Original restored</translation>
    </message>
</context>
<context>
    <name>velmo::shell::PackSearchFeature</name>
    <message>
        <source>在数据包中查找</source>
        <translation>Find in Pack</translation>
    </message>
    <message>
        <source>在数据包中查找(&amp;P)…</source>
        <translation>Find in &amp;Pack…</translation>
    </message>
    <message>
        <source>当前没有打开数据包，请选择</source>
        <translation>No pack is open; please choose one</translation>
    </message>
</context>
<context>
    <name>velmo::shell::PackSearchPanel</name>
    <message>
        <source>在数据包中查找的文字</source>
        <translation>Text to find in the pack</translation>
    </message>
    <message>
        <source>在每条记录中查找的文字</source>
        <translation>Text to find in every record</translation>
    </message>
    <message>
        <source>在物品文件和五个时期文件的每条记录中查找（Enter）</source>
        <translation>Finds the text in every record of the item file and the five period files (Enter)</translation>
    </message>
    <message>
        <source>正则表达式(&amp;X)</source>
        <translation>Regular e&amp;xpression</translation>
    </message>
    <message>
        <source>按正则表达式查找，每次匹配一行之内（^ 和 $ 是行首和行尾）</source>
        <translation>Finds a regular expression, matched within one line at a time (^ and $ are the start and end of a line)</translation>
    </message>
    <message>
        <source>不区分大小写(&amp;I)</source>
        <translation>&amp;Ignore case</translation>
    </message>
    <message>
        <source>英文字母不分大小写</source>
        <translation>Latin letters match in either case</translation>
    </message>
    <message>
        <source>全部查找</source>
        <translation>Find All</translation>
    </message>
    <message>
        <source>在整个数据包中查找（Enter）</source>
        <translation>Finds in the whole pack (Enter)</translation>
    </message>
    <message>
        <source>查找结果</source>
        <translation>Hits</translation>
    </message>
    <message>
        <source>Enter 或双击打开这条记录，并选中找到的文字</source>
        <translation>Enter or a double click opens the record with the text found selected</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>编号</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>行</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>列</source>
        <translation>Column</translation>
    </message>
    <message>
        <source>内容</source>
        <translation>Line text</translation>
    </message>
    <message>
        <source>没有找到</source>
        <translation>Not found</translation>
    </message>
    <message>
        <source>只列出前 %1 处</source>
        <translation>Only the first %1 hits are listed</translation>
    </message>
    <message numerus="yes">
        <source>找到 %n 处</source>
        <translation>
            <numerusform>%n hit</numerusform>
            <numerusform>%n hits</numerusform>
        </translation>
    </message>
    <message>
        <source>简繁通查(&amp;T)</source>
        <translation>Both &amp;forms</translation>
    </message>
    <message>
        <source>简体和繁体写法都查找：刘备 也找到 劉備</source>
        <translation>Find the simplified and the traditional forms of the text alike</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>停止查找，保留已找到的结果（Esc）</source>
        <translation>Stop the search, keeping the hits found so far (Esc)</translation>
    </message>
    <message>
        <source>停止查找</source>
        <translation>Stop the search</translation>
    </message>
    <message>
        <source>正在查找…</source>
        <translation>Searching…</translation>
    </message>
    <message numerus="yes">
        <source>已停止，列出了找到的 %n 处</source>
        <translation>
            <numerusform>Stopped; the %n hit found is listed</numerusform>
            <numerusform>Stopped; the %n hits found are listed</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>velmo::shell::PatchesFeature</name>
    <message>
        <source>应用补丁(&amp;P)…</source>
        <translation>Apply &amp;Patch…</translation>
    </message>
    <message>
        <source>导出补丁(&amp;E)…</source>
        <translation>&amp;Export Patch…</translation>
    </message>
    <message>
        <source>当前没有打开数据包，请先打开要应用补丁的数据包。</source>
        <translation>No pack is open: open the pack to apply the patch to first.</translation>
    </message>
    <message>
        <source>Velmo补丁 (*.vpatch)</source>
        <translation>Velmo patches (*.vpatch)</translation>
    </message>
    <message>
        <source>补丁 %1 不能使用：%2</source>
        <translation>The patch %1 cannot be used: %2</translation>
    </message>
    <message>
        <source>不能导出补丁：%1</source>
        <translation>Cannot export the patch: %1</translation>
    </message>
    <message>
        <source>这个数据包的记录与 %1 的相同，没有可以导出的补丁。</source>
        <translation>The records of this pack are the same as those of %1: there is no patch to export.</translation>
    </message>
    <message numerus="yes">
        <source>补丁导出成功：%n 条记录</source>
        <translation>
            <numerusform>Patch exported: %n record</numerusform>
            <numerusform>Patch exported: %n records</numerusform>
        </translation>
    </message>
    <message>
        <source>选择要应用的补丁</source>
        <translation>Choose a Patch to Apply</translation>
    </message>
    <message>
        <source>导出补丁</source>
        <translation>Export Patch</translation>
    </message>
    <message>
        <source>补丁没有应用：%1</source>
        <translation>The patch was not applied: %1</translation>
    </message>
    <message>
        <source>补丁应用成功：%1</source>
        <translation>Patch applied: %1</translation>
    </message>
</context>
<context>
    <name>velmo::shell::RecentFilesFeature</name>
    <message>
        <source>最近打开(&amp;R)</source>
        <translation>Open &amp;Recent</translation>
    </message>
    <message>
        <source>%1（最近打开的文件无法记入设置文件：%2）</source>
        <translation>%1 (the settings file cannot record it among the recent files: %2)</translation>
    </message>
    <message>
        <source>（没有）</source>
        <translation>(none)</translation>
    </message>
    <message>
        <source>%1 已经不存在，已从“最近打开”中去掉。</source>
        <translation>%1 no longer exists; it has been removed from Recent files.</translation>
    </message>
</context>
<context>
    <name>velmo::shell::RecordBrowserFeature</name>
    <message>
        <source>与原版数据包不同</source>
        <translation>Differs from the original pack</translation>
    </message>
    <message>
        <source>已修改</source>
        <translation>changed</translation>
    </message>
    <message>
        <source>编号</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>记录浏览</source>
        <translation>Record Browser</translation>
    </message>
    <message>
        <source>物品</source>
        <translation>Items</translation>
    </message>
    <message>
        <source>记录浏览(&amp;B)</source>
        <translation>&amp;Record Browser</translation>
    </message>
    <message>
        <source>物品和五个时期的全部记录，可以按名称筛选</source>
        <translation>Every record of the items and the five periods, filtered by name</translation>
    </message>
    <message>
        <source>筛选记录</source>
        <translation>Filter records</translation>
    </message>
    <message>
        <source>按名称筛选（简体繁体皆可）</source>
        <translation>Filter by name (simplified or traditional)</translation>
    </message>
    <message>
        <source>只显示名称含有这些文字的记录；↓ 到记录列表，Enter 打开</source>
        <translation>Show only the records whose name holds this text; ↓ goes to the records, Enter opens one</translation>
    </message>
    <message>
        <source>记录</source>
        <translation>Records</translation>
    </message>
    <message>
        <source>Enter 或双击打开记录</source>
        <translation>Enter or a double click opens a record</translation>
    </message>
    <message>
        <source>没有打开数据包</source>
        <translation>No pack is open</translation>
    </message>
    <message>
        <source>正在读取记录……</source>
        <translation>Reading the records…</translation>
    </message>
    <message numerus="yes">
        <source>共 %n 条记录</source>
        <translation>
            <numerusform>%n record</numerusform>
            <numerusform>%n records</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>找到 %n 条记录</source>
        <translation>
            <numerusform>%n record found</numerusform>
            <numerusform>%n records found</numerusform>
        </translation>
    </message>
    <message>
        <source>没有名称含有“%1”的记录</source>
        <translation>No record&apos;s name holds “%1”</translation>
    </message>
</context>
<context>
    <name>velmo::shell::RecordEditorFeature</name>
    <message>
        <source>请选择物品</source>
        <translation>Choose an item</translation>
    </message>
    <message>
        <source>物品列表</source>
        <translation>Item list</translation>
    </message>
    <message>
        <source>打开数据包(&amp;P)</source>
        <translation>Open &amp;Pack</translation>
    </message>
    <message>
        <source>打开数据包按钮</source>
        <translation>Open pack button</translation>
    </message>
    <message>
        <source>保存修改(&amp;M)</source>
        <translation>Save C&amp;hanges</translation>
    </message>
    <message>
        <source>保存修改按钮</source>
        <translation>Save changes button</translation>
    </message>
    <message>
        <source>请选择时期</source>
        <translation>Choose a period</translation>
    </message>
    <message>
        <source>时期列表</source>
        <translation>Period list</translation>
    </message>
    <message>
        <source>时期记录列表</source>
        <translation>Records of the period</translation>
    </message>
    <message>
        <source>打开PAK包(&amp;O)</source>
        <translation>&amp;Open Pack…</translation>
    </message>
    <message>
        <source>打开数据包</source>
        <translation>Open Pack</translation>
    </message>
    <message>
        <source>保存修改(&amp;S)</source>
        <translation>&amp;Save Changes</translation>
    </message>
    <message>
        <source>保存修改</source>
        <translation>Save Changes</translation>
    </message>
    <message>
        <source>补齐长度(&amp;L)</source>
        <translation>Fit &amp;Length</translation>
    </message>
    <message>
        <source>补齐长度</source>
        <translation>Fit Length</translation>
    </message>
    <message>
        <source>原长度：</source>
        <translation>Original length: </translation>
    </message>
    <message numerus="yes">
        <source>共 %n 件物品，请选择</source>
        <translation>
            <numerusform>%n item, choose one</numerusform>
            <numerusform>%n items, choose one</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>共 %n 条记录，请选择</source>
        <translation>
            <numerusform>%n record, choose one</numerusform>
            <numerusform>%n records, choose one</numerusform>
        </translation>
    </message>
    <message>
        <source>请在左边的物品列表中选择一件物品，或者在右边选择时期和其中的一条记录。</source>
        <translation>Choose an item in the item list on the left, or a period and one of its records on the right.</translation>
    </message>
    <message>
        <source>还没有打开数据包。

请按 %1（文件 → 打开PAK包）打开Qelvar2的数据包（*.pak），或者用 文件 → 打开解包INI文件 打开解包的INI文件。</source>
        <translation>No data pack is open.

Press %1 (File → Open PAK) to open the data pack of Qelvar2 (*.pak), or open an unpacked INI file with File → Open unpacked INI file.</translation>
    </message>
    <message>
        <source>当前长度：%1</source>
        <translation>Current length: %1</translation>
    </message>
    <message>
        <source>BIG5中没有这个字符，不能保存</source>
        <translation>BIG5 has no such character; it cannot be saved</translation>
    </message>
    <message>
        <source>当前没有打开数据包，请选择</source>
        <translation>No pack is open; please choose one</translation>
    </message>
    <message>
        <source>当前数据包是%1</source>
        <translation>The current pack is %1</translation>
    </message>
    <message>
        <source>数据保存成功</source>
        <translation>Saved</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>可以用 编辑 → 补齐长度（%1）调整填充字符，使长度正好，然后再保存。</source>
        <translation>Edit → Fit length (%1) adjusts the filler so that the length is exact; then save again.</translation>
    </message>
    <message>
        <source>要重新读取吗？重新读取会放弃编辑区里的修改。</source>
        <translation> Reload it? Reloading discards the changes in the editor.</translation>
    </message>
    <message>
        <source>数据读取成功</source>
        <translation>Loaded</translation>
    </message>
    <message>
        <source>Qelvar2打包文件 (*.pak)</source>
        <translation>Qelvar2 packs (*.pak)</translation>
    </message>
    <message>
        <source>在 %1 中没有找到数据包的目录（%2），它不是Qelvar2的数据包或已经损坏。仍使用原来的数据包。</source>
        <translation>No pack directory (%2) was found in %1: it is not a Qelvar2 pack, or it is damaged. The previous pack stays in use.</translation>
    </message>
    <message>
        <source>打开数据包成功</source>
        <translation>Pack opened</translation>
    </message>
    <message>
        <source>数据包 %1 的路径中有换行符，velmo.ini 无法记住它：下次启动时请重新打开这个数据包。</source>
        <translation>The path of the pack %1 holds a line break, so velmo.ini cannot remember it: open this pack again at the next start.</translation>
    </message>
    <message>
        <source>补齐长度只用于数据包中的记录：编辑区里没有载入记录。</source>
        <translation>Fitting the length is for records of the pack: the editor holds no record.</translation>
    </message>
    <message>
        <source>第 %1 行</source>
        <translation>line %1</translation>
    </message>
    <message>
        <source>第 %1 行（%2）</source>
        <translation>line %1 (%2)</translation>
    </message>
    <message>
        <source>已补齐长度：%1</source>
        <translation>Length fitted: %1</translation>
    </message>
    <message>
        <source>光标所在的第 %1 行没有填充字符，已补齐%2的长度</source>
        <translation>Line %1 with the caret has no filler; fitted the length on %2</translation>
    </message>
    <message>
        <source>已修改</source>
        <translation>changed</translation>
    </message>
    <message>
        <source>与原版数据包不同</source>
        <translation>Differs from the original pack</translation>
    </message>
</context>
<context>
    <name>velmo::shell::RecordTableFeature</name>
    <message>
        <source>表格视图</source>
        <translation>Table View</translation>
    </message>
    <message>
        <source>一个文件的全部记录，每行一条</source>
        <translation>All the records of one file, one per row</translation>
    </message>
    <message>
        <source>表格视图(&amp;T)</source>
        <translation>&amp;Table View</translation>
    </message>
    <message>
        <source>保存全部(&amp;L)</source>
        <translation>Save A&amp;ll</translation>
    </message>
    <message>
        <source>把表格视图中所有修改过的行作为一次写入保存到数据包</source>
        <translation>Writes every changed row of the table view to the pack in one transaction</translation>
    </message>
    <message numerus="yes">
        <source>表格视图中有 %n 行修改还没有保存。要保存这些修改吗？</source>
        <translation>
            <numerusform>The table view holds %n changed row that is not saved. Save it?</numerusform>
            <numerusform>The table view holds %n changed rows that are not saved. Save them?</numerusform>
        </translation>
    </message>
    <message>
        <source>表格视图中没有修改过的行，没有要保存的内容。</source>
        <translation>The table view has no changed rows: there is nothing to save.</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <translation>%1 %2</translation>
    </message>
    <message numerus="yes">
        <source>批量修改了 %n 个单元格，还没有保存（保存全部写入，撤销可以收回）</source>
        <translation>
            <numerusform>Batch edit changed %n cell, not saved yet (Save All writes it, Undo takes it back)</numerusform>
            <numerusform>Batch edit changed %n cells, not saved yet (Save All writes them, Undo takes them back)</numerusform>
        </translation>
    </message>
    <message>
        <source>不能得出数据的规律：%1</source>
        <translation>Cannot tell what the data holds: %1</translation>
    </message>
    <message>
        <source>表格中的修改没有保存：%1</source>
        <translation>The changes in the table were not saved: %1</translation>
    </message>
    <message>
        <source>表格保存成功：%1</source>
        <translation>Table saved: %1</translation>
    </message>
</context>
<context>
    <name>velmo::shell::RecordTableView</name>
    <message>
        <source>表格的文件</source>
        <translation>Table file</translation>
    </message>
    <message>
        <source>表格显示哪个文件的记录</source>
        <translation>Which file&apos;s records the table shows</translation>
    </message>
    <message>
        <source>筛选表格</source>
        <translation>Filter the table</translation>
    </message>
    <message>
        <source>只显示某一格含有这些文字的行</source>
        <translation>Shows only the rows with a cell holding this text</translation>
    </message>
    <message>
        <source>筛选</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>记录表格</source>
        <translation>Record table</translation>
    </message>
    <message>
        <source>每行一条记录。Enter或F2修改单元格，Tab到下一格，Esc取消；Ctrl+C、Ctrl+V复制、粘贴以制表符分隔的单元格</source>
        <translation>One record per row. Enter or F2 edits a cell, Tab goes to the next one, Esc cancels; Ctrl+C and Ctrl+V copy and paste tab-separated cells</translation>
    </message>
    <message>
        <source>补齐所选行的长度按钮</source>
        <translation>Fit the length of the selected rows button</translation>
    </message>
    <message>
        <source>调整所选各行的填充字符，使长度等于记录的长度（当前列的键，或者记录的填充行）</source>
        <translation>Adjusts the filler of each selected row so that its length is its record&apos;s (the current column&apos;s key, or the record&apos;s filler line)</translation>
    </message>
    <message>
        <source>撤销表格修改按钮</source>
        <translation>Undo table change button</translation>
    </message>
    <message>
        <source>撤销表格中的上一次修改（Ctrl+Z）</source>
        <translation>Undoes the last change in the table (Ctrl+Z)</translation>
    </message>
    <message>
        <source>保存全部按钮</source>
        <translation>Save all button</translation>
    </message>
    <message>
        <source>把所有修改过的行作为一次写入保存到数据包：有一行不能保存，就一行也不写入（Ctrl+Shift+S）</source>
        <translation>Writes every changed row to the pack in one transaction: if one row cannot be saved, no row is written (Ctrl+Shift+S)</translation>
    </message>
    <message>
        <source>复制单元格</source>
        <translation>Copy cells</translation>
    </message>
    <message>
        <source>粘贴单元格</source>
        <translation>Paste cells</translation>
    </message>
    <message>
        <source>撤销表格修改</source>
        <translation>Undo table change</translation>
    </message>
    <message numerus="yes">
        <source>补齐了 %n 行的长度</source>
        <translation>
            <numerusform>Fitted the length of %n row</numerusform>
            <numerusform>Fitted the length of %n rows</numerusform>
        </translation>
    </message>
    <message>
        <source>；不能补齐：</source>
        <translation>; could not fit: </translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message numerus="yes">
        <source>粘贴了 %n 个单元格</source>
        <translation>
            <numerusform>Pasted %n cell</numerusform>
            <numerusform>Pasted %n cells</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>，%n 个单元格不能修改或在表格之外</source>
        <translation>
            <numerusform>, %n cell could not be changed or lay outside the table</numerusform>
            <numerusform>, %n cells could not be changed or lay outside the table</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 行已修改</source>
        <translation>
            <numerusform>%n row changed</numerusform>
            <numerusform>%n rows changed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>，其中 %n 行长度不对或不能保存（标成红色）</source>
        <translation>
            <numerusform>, %n of them with a wrong length or not savable (marked red)</numerusform>
            <numerusform>, %n of them with a wrong length or not savable (marked red)</numerusform>
        </translation>
    </message>
    <message>
        <source>已修改</source>
        <translation>Changed</translation>
    </message>
    <message>
        <source>已修改；%1</source>
        <translation>Changed; %1</translation>
    </message>
    <message>
        <source>与原版数据包不同</source>
        <translation>Differs from the original pack</translation>
    </message>
    <message>
        <source>与原版数据包不同；%1</source>
        <translation>Differs from the original pack; %1</translation>
    </message>
    <message>
        <source>恢复所选行的原版按钮</source>
        <translation>Restore the selected rows from the original button</translation>
    </message>
    <message>
        <source>把所选各行的记录恢复为原版数据包中的字节（文件 → 设置原版数据包）</source>
        <translation>Puts the records of the selected rows back to the original pack’s bytes (File → Set original pack)</translation>
    </message>
    <message>
        <source>补齐长度(&amp;J)</source>
        <translation>Fit Len&amp;gth</translation>
    </message>
    <message>
        <source>撤销(&amp;U)</source>
        <translation>&amp;Undo</translation>
    </message>
    <message>
        <source>保存全部(&amp;L)</source>
        <translation>Save A&amp;ll</translation>
    </message>
    <message>
        <source>恢复原版(&amp;O)</source>
        <translation>Restore &amp;Original</translation>
    </message>
    <message>
        <source>%1；%2</source>
        <translation>%1; %2</translation>
    </message>
    <message>
        <source>批量修改(&amp;Y)…</source>
        <translation>Bat&amp;ch Edit…</translation>
    </message>
    <message>
        <source>批量修改按钮</source>
        <translation>Batch edit button</translation>
    </message>
    <message>
        <source>用 SQL 的 SET 和 WHERE 一次修改许多单元格，先看预览；修改留在表格中，由保存全部写入</source>
        <translation>Change many cells at once with an SQL SET and WHERE, previewed first; the changes stay in the table until Save All writes them</translation>
    </message>
</context>
<context>
    <name>velmo::shell::SearchReplaceFeature</name>
    <message>
        <source>查找内容</source>
        <translation>Search text</translation>
    </message>
    <message>
        <source>定位(&amp;G)</source>
        <translation>Fin&amp;d</translation>
    </message>
    <message>
        <source>查找下一个按钮</source>
        <translation>Find next button</translation>
    </message>
    <message>
        <source>替换为</source>
        <translation>Replace with</translation>
    </message>
    <message>
        <source>替换(&amp;R)</source>
        <translation>&amp;Replace</translation>
    </message>
    <message>
        <source>替换并查找下一个按钮</source>
        <translation>Replace and find next button</translation>
    </message>
    <message>
        <source>全部替换(&amp;A)</source>
        <translation>Replace &amp;All</translation>
    </message>
    <message>
        <source>全部替换按钮</source>
        <translation>Replace all button</translation>
    </message>
    <message>
        <source>关闭(&amp;C)</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>关闭替换栏按钮</source>
        <translation>Close replace bar button</translation>
    </message>
    <message>
        <source>查找内容(&amp;N)：</source>
        <translation>Fi&amp;nd:</translation>
    </message>
    <message>
        <source>替换为(&amp;W)：</source>
        <translation>Replace &amp;with:</translation>
    </message>
    <message>
        <source>查找(&amp;F)</source>
        <translation>&amp;Find</translation>
    </message>
    <message>
        <source>查找下一个(&amp;N)</source>
        <translation>Find &amp;Next</translation>
    </message>
    <message>
        <source>替换(&amp;R)…</source>
        <translation>&amp;Replace…</translation>
    </message>
    <message>
        <source>关闭替换栏</source>
        <translation>Close the replace bar</translation>
    </message>
    <message>
        <source>没有找到，下次将从文件头重新查找</source>
        <translation>Not found; the next search starts from the top</translation>
    </message>
    <message>
        <source>没有找到“%1”</source>
        <translation>“%1” not found</translation>
    </message>
    <message>
        <source>第 %1 处，共 %2 处</source>
        <translation>Match %1 of %2</translation>
    </message>
    <message>
        <source>请先输入要查找的内容</source>
        <translation>Enter the text to find first</translation>
    </message>
    <message>
        <source>已替换，后面没有“%1”了（还没有保存）</source>
        <translation>Replaced; no further “%1” (not saved yet)</translation>
    </message>
    <message>
        <source>已替换（还没有保存）；</source>
        <translation>Replaced (not saved yet); </translation>
    </message>
    <message numerus="yes">
        <source>已替换 %n 处，还没有保存</source>
        <translation>
            <numerusform>Replaced %n match, not saved yet</numerusform>
            <numerusform>Replaced %n matches, not saved yet</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>共 %n 处</source>
        <translation>
            <numerusform>%n match</numerusform>
            <numerusform>%n matches</numerusform>
        </translation>
    </message>
    <message>
        <source>；全部替换后长度为 %1</source>
        <translation>; after replacing all the length is %1</translation>
    </message>
</context>
<context>
    <name>velmo::shell::SideWindowsFeature</name>
    <message>
        <source>设置输入法(&amp;I)</source>
        <translation>&amp;Input Method…</translation>
    </message>
    <message>
        <source>关于(&amp;A)</source>
        <translation>&amp;About</translation>
    </message>
    <message>
        <source>设置字体(&amp;F)</source>
        <translation>&amp;Font…</translation>
    </message>
    <message>
        <source>内码转换(&amp;C)</source>
        <translation>&amp;Code Conversion…</translation>
    </message>
</context>
<context>
    <name>velmo::shell::TableConditionBar</name>
    <message>
        <source>表格的条件</source>
        <translation>Table condition</translation>
    </message>
    <message>
        <source>条件（SQL WHERE），例如 FORCE &gt; 90</source>
        <translation>Condition (SQL WHERE), e.g. FORCE &gt; 90</translation>
    </message>
    <message>
        <source>只显示满足这个 SQL 条件的行（WHERE 之后的部分，如 FORCE &gt; 90 AND TYPE = 3）；键名可以补全</source>
        <translation>Show only the rows this SQL condition holds for (what follows WHERE, such as FORCE &gt; 90 AND TYPE = 3); key names are completed</translation>
    </message>
</context>
<context>
    <name>velmo::shell::TableValueMarks</name>
    <message>
        <source>%1 的值“%2”%3</source>
        <translation>%1 value “%2”: %3</translation>
    </message>
    <message>
        <source>超出数据的规律：%1（只是提醒，仍可保存）</source>
        <translation>Outside the key&apos;s schema: %1 (a warning only; saving still works)</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>velmo::shell::WindowSession</name>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>编辑区的内容已经修改，还没有保存。要保存修改吗？</source>
        <translation>The editor&apos;s text has changed and is not saved. Save the changes?</translation>
    </message>
    <message>
        <source>当前没有打开数据包，请先打开修改过的数据包。</source>
        <translation>No pack is open: open the changed pack first.</translation>
    </message>
    <message>
        <source>原始的Qelvar2打包文件 (*.pak)</source>
        <translation>Original Qelvar2 pack (*.pak)</translation>
    </message>
    <message>
        <source>%1 就是当前的数据包：请选择修改之前的原始数据包。</source>
        <translation>%1 is the current pack: choose the original pack from before the changes.</translation>
    </message>
    <message>
        <source>选择原版数据包</source>
        <translation>Choose the Original Pack</translation>
    </message>
</context>
<context>
    <name>velmo::ui::Prompts</name>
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
    <message>
        <source>补齐长度</source>
        <translation>Fit length</translation>
    </message>
    <message>
        <source>保存(&amp;S)</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>放弃(&amp;D)</source>
        <translation>&amp;Discard</translation>
    </message>
    <message>
        <source>取消(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>保留数据包的值(&amp;K)</source>
        <translation>&amp;Keep Pack&apos;s Values</translation>
    </message>
    <message>
        <source>也改回这些键(&amp;A)</source>
        <translation>T&amp;ake These Back Too</translation>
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
