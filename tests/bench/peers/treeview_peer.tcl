# Tk 8.6's ttk::treeview as a peer of our stored list: four 50 px columns under their headings, in a
# 241 x 273 window on an X server. Takes the command lines of the other peers (see peer_kit.h) that
# a list without an owner-data mode can do, and prints the same key=value lines:
#
#   tclsh treeview_peer.tcl fill ROWS REPEATS | memory ROWS | paint REPEATS
#
# Tcl's allocator is its own, so the memory is the resident memory only.
package require Tk

proc now_ms {} { return [expr {[clock microseconds] / 1000.0}] }

proc rss_kb {} {
    set status [open /proc/self/status]
    set kb 0
    foreach line [split [read $status] \n] {
        if {[regexp {^VmRSS:\s+(\d+)} $line -> kb]} { break }
    }
    close $status
    return $kb
}

proc fill {rows} {
    for {set n 0} {$n < $rows} {incr n} {
        .tree insert {} end -values [list $n SubItem0_$n SubItem1_$n SubItem2_$n]
    }
}

proc clear {} { .tree delete [.tree children {}] }

# Runs what is pending, the paint among it, and waits for the X server to have drawn it (a query
# answered only after every request before it).
proc settle {} {
    update
    winfo pointerx .
}

# A new style setting redisplays the whole widget; the same style keeps its look.
proc repaint {} {
    .tree configure -style Treeview
    update idletasks
    winfo pointerx .
}

proc usage {} {
    puts stderr "usage: treeview_peer.tcl fill ROWS REPEATS | memory ROWS | paint REPEATS"
    exit 2
}

wm title . "lvbench ttk::treeview"
wm geometry . 241x273
wm resizable . 0 0
ttk::treeview .tree -columns {0 1 2 3} -show headings -selectmode browse
foreach column {0 1 2 3} title {test test2 test3 test4} {
    .tree heading $column -text $title -anchor w
    .tree column $column -width 50 -stretch 0 -anchor w
}
pack .tree -fill both -expand 1
settle

set command [lindex $argv 0]
set value [lindex $argv 1]
if {![string is integer -strict $value] || $value <= 0} { usage }
switch -- $command {
    fill {
        if {[llength $argv] != 3 || ![string is integer -strict [lindex $argv 2]]} { usage }
        fill $value
        settle
        set begin [now_ms]
        for {set run 0} {$run < [lindex $argv 2]} {incr run} {
            # As the other peers: fewer runs, three at least, once the refills took 10 s.
            if {$run >= 3 && [now_ms] - $begin > 10000} { break }
            set start [now_ms]
            clear
            fill $value
            puts [format "fill_ms=%.4f" [expr {[now_ms] - $start}]]
            flush stdout
            settle
        }
    }
    memory {
        if {[llength $argv] != 2} { usage }
        set before [rss_kb]
        fill $value
        settle
        puts [format "rss_bytes_per_row=%.2f" [expr {([rss_kb] - $before) * 1024.0 / $value}]]
    }
    paint {
        if {[llength $argv] != 2} { usage }
        fill 10000
        settle
        repaint
        for {set run 0} {$run < $value} {incr run} {
            set start [now_ms]
            repaint
            puts [format "paint_ms=%.4f" [expr {[now_ms] - $start}]]
            flush stdout
        }
        # The rows in view: the item at the last pixel row of the list, counted from the first.
        set last [.tree identify item 10 [expr {[winfo height .tree] - 2}]]
        puts "rows_shown=[expr {$last eq {} ? [llength [.tree children {}]] : [.tree index $last] + 1}]"
    }
    default { usage }
}
puts "done=1"
flush stdout
exit 0
