; The board writing STATUS.DAT while a call goes on: it opens the file,
; turns over every bit of one byte and writes it back, keeping the file
; open; it signals ONLINE, waits for LOGOFF (see board_side.inc), then
; closes the file.
;
;   TALLY offset [path]    byte `offset` of the file at `path`, by default
;                          C:\TG\STATUS.DAT
        cpu 8086
        org 100h

        mov bx, defaultPath
        call readTail
        mov [placeLow], ax
        mov ah, 3Fh
        call moveByte
        not byte [value]
        mov ah, 40h
        call moveByte
        call signalOnline
        call waitForLogoff
        jmp closeAndFinish

; Reads (AH = 3Fh) or writes (AH = 40h) the byte.
moveByte:
        mov cx, 1
        mov di, value
        jmp transfer

%include "board_side.inc"

defaultPath db 'C:\TG\STATUS.DAT', 0
value       db 0
