# bash completion for kovtool: commands, each command's options and their values, and capture
# files (.kov) where a file is wanted.
_kovtool() {
    local cur prev command options
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    command=${COMP_WORDS[1]}
    if [ "$COMP_CWORD" -eq 1 ]; then
        COMPREPLY=($(compgen -W "dump info convert capture recover frames stats export --help --version" -- "$cur"))
        return
    fi
    case "$command:$prev" in
        dump:--mode) COMPREPLY=($(compgen -W "expert ascii binary" -- "$cur")); return ;;
        dump:--kind) COMPREPLY=($(compgen -W "data errors modem" -- "$cur")); return ;;
        dump:--format) COMPREPLY=($(compgen -W "text csv" -- "$cur")); return ;;
        export:--format) COMPREPLY=($(compgen -W "pcapng csv" -- "$cur")); return ;;
        capture:--format) COMPREPLY=($(compgen -W "kov pcapng" -- "$cur")); return ;;
        export:--protocol | capture:--protocol) COMPREPLY=($(compgen -W "modbus-rtu modbus-ascii dnp3 iec101 iec103 mstp nmea lines silence custom" -- "$cur")); return ;;
        export:--master | capture:--master) COMPREPLY=($(compgen -W "1 2" -- "$cur")); return ;;
        export:--link-address | capture:--link-address | frames:--link-address | \
        stats:--link-address)
            COMPREPLY=($(compgen -W "1 2" -- "$cur")); return ;;
        export:--frame-spec | capture:--frame-spec | frames:--frame-spec | stats:--frame-spec)
            COMPREPLY=($(compgen -f -- "$cur")); return ;;
        export:--gap | export:--gap-chars | export:--timeout) return ;;
        capture:--gap | capture:--gap-chars | capture:--timeout) return ;;
        dump:--time) COMPREPLY=($(compgen -W "relative delta wall" -- "$cur")); return ;;
        dump:--ascii-bloc | dump:--binary-bloc | dump:--port | dump:--match | dump:--match-hex)
            return ;;
        frames:--protocol | stats:--protocol)
            COMPREPLY=($(compgen -W "modbus-rtu modbus-ascii dnp3 iec101 iec103 mstp nmea lines silence custom" -- "$cur")); return ;;
        frames:--master | stats:--master) COMPREPLY=($(compgen -W "1 2" -- "$cur")); return ;;
        frames:--gap | frames:--gap-chars | frames:--timeout | stats:--gap | stats:--gap-chars | \
        stats:--timeout)
            return ;;
        capture:--port1 | capture:--port2 | capture:--line | capture:--duration | \
        capture:--rotate-size | capture:--rotate-time | capture:--device | capture:--trigger | \
        capture:--run | capture:--stop-after | capture:--pre | capture:--post)
            return ;;
    esac
    case "$command" in
        dump)
            options="--mode --ascii-bloc --binary-bloc --port --kind --match --match-hex
                     --ignore-case --time --format --help" ;;
        export)
            options="--format -o --protocol --frame-spec --gap --gap-chars --link-address --master --timeout --mode --ascii-bloc
                     --binary-bloc --port --kind --match --match-hex --ignore-case --time --help" ;;
        capture)
            options="--port1 --port2 --device --line --no-detect --no-sync --dsr --cts
                     --duration --rotate-size --rotate-time --demo --live --no-resume --format -o
                     --protocol --frame-spec --gap --gap-chars --link-address --master --timeout --trigger --run
                     --stop-after --pre --post --help" ;;
        recover) options="-o --help" ;;
        frames | stats)
            options="--protocol --frame-spec --gap --gap-chars --link-address --master --timeout --help" ;;
        info | convert) options="--help" ;;
        *) return ;;
    esac
    if [[ "$cur" == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    elif [ "$command" = recover ]; then
        COMPREPLY=($(compgen -f -X '!*.partial' -- "$cur") $(compgen -d -- "$cur"))
    else
        COMPREPLY=($(compgen -f -X '!*.kov' -- "$cur") $(compgen -d -- "$cur"))
    fi
}
complete -F _kovtool kovtool
