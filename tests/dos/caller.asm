; A caller online, standing in for the board during a call: at logon it
; opens the user file, reads the caller's record, sets its last-on date to
; today (MM/DD/YY) and writes it back, keeping the file open; at logoff it
; writes the whole record from memory again, as the board does, and closes
; the file. In between it signals ONLINE and waits for LOGOFF (see
; board_side.inc).
;
;   CALLER number [path]   user `number` (record `number` of 893 bytes) of
;                          the user file at `path`, by default
;                          C:\TG\DATA\USER.LST
        cpu 8086
        org 100h

RECORD_SIZE equ 893
LAST_ON     equ 128

        mov bx, defaultPath
        call readTail
        mov cx, RECORD_SIZE
        mul cx
        mov [placeHigh], dx
        mov [placeLow], ax
        mov ah, 3Fh
        call moveRecord

        ; Today's date as MM/DD/YY.
        mov ah, 2Ah
        int 21h
        mov di, record + LAST_ON
        mov byte [di], 8
        inc di
        mov al, dh
        call putTwoDigits
        mov byte [di], '/'
        inc di
        mov al, dl
        call putTwoDigits
        mov byte [di], '/'
        inc di
        mov ax, cx
        mov bl, 100
        div bl
        mov al, ah
        call putTwoDigits

        mov ah, 40h
        call moveRecord
        call signalOnline
        call waitForLogoff
        mov ah, 40h
        call moveRecord
        jmp closeAndFinish

; Reads (AH = 3Fh) or writes (AH = 40h) the caller's whole record.
moveRecord:
        mov cx, RECORD_SIZE
        mov di, record
        jmp transfer

; Puts AL (0 to 99) at DI as two digits.
putTwoDigits:
        xor ah, ah
        mov bl, 10
        div bl
        add ax, '00'
        mov [di], ax
        add di, 2
        ret

%include "board_side.inc"

defaultPath db 'C:\TG\DATA\USER.LST', 0
record      times RECORD_SIZE db 0
