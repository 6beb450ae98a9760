# Local file-name rules through qz-probe.
INPUT='' check "safe-name keeps only the last component" 0 "passwd" -- safe-name ../../etc/passwd
INPUT='' check "safe-name guards device names" 0 "_con.txt" -- safe-name con.txt
INPUT='' check "safe-name replaces reserved characters" 0 "a_b_c.txt" -- safe-name 'a:b?c.txt'
INPUT='' check "safe-name of nothing is file" 0 "file" -- safe-name ''
INPUT='' check "safe-name takes one argument" 2 "" -- safe-name
INPUT='' check "content-type ignores case" 0 "application/pdf" -- content-type x.PDF
INPUT='' check "content-type of an unknown name" 0 "application/octet-stream" -- content-type Makefile
INPUT='' check "content-type takes one argument" 2 "" -- content-type a b

files_dir=$(mktemp -d)
INPUT='' check "unique-path of a free name" 0 "$files_dir/report.pdf" -- unique-path "$files_dir" report.pdf
: >"$files_dir/report.pdf"
: >"$files_dir/archive.tar.gz"
: >"$files_dir/notes.part"
INPUT='' check "unique-path numbers a taken name" 0 "$files_dir/report (1).pdf" -- unique-path "$files_dir" report.pdf
INPUT='' check "unique-path numbers before the last extension" 0 "$files_dir/archive.tar (1).gz" -- unique-path "$files_dir" archive.tar.gz
INPUT='' check "unique-path counts a partial file as taken" 0 "$files_dir/notes (1)" -- unique-path "$files_dir" notes
INPUT='' check "unique-path creates nothing" 0 "$files_dir/report (1).pdf" -- unique-path "$files_dir" report.pdf
INPUT='' check "unique-path takes two arguments" 2 "" -- unique-path "$files_dir"
rm -rf "$files_dir"
